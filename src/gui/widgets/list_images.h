#pragma once

#include <QIcon>

namespace zelvarin {

// The small images the main window's lists show, numbered from 1.
enum ListImageIndex {
    kImageAnswering = 1,  // a host that answered the scan
    kImageSilent = 2,     // a host that stayed silent
    kImageFiled = 3,      // a filed machine
    kImageFinding = 4,    // a finding of the comparison
};

// The image at `index` (1 to 4), drawn at 16 × 16 and 32 × 32; a null icon otherwise.
QIcon ListImage(int index);

// The findings list's image for an address that several machines answered for: not one of
// the four numbered images, which the lists keep as they are.
QIcon ConflictImage();

// The program's own icon: the main window, the notification area and the about box.
QIcon ProgramIcon();

}  // namespace zelvarin
