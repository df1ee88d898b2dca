#pragma once

namespace zelvarin {

class Form1;
class FilingListController;

// Attaches the filing list to the main window: addLIST as Load's filing-list step, the 备案
// menu's add, modify, delete and check-mark entries, and a double-click on ListView2.
// Call before the window is first shown.
FilingListController* AttachFilingList(Form1& form);

}  // namespace zelvarin
