#pragma once

#include "core/import/workbook_result.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

namespace zelvarin {

// Elements nested deeper than this are refused: spreadsheet XML needs about ten levels.
inline constexpr int kMaxXmlDepth = 64;

// A QXmlStreamReader over one workbook part that refuses what a workbook never holds (a DTD,
// entity references, nesting beyond kMaxXmlDepth) and turns every failure into a status
// naming the part.
class BoundedXml {
  public:
    BoundedXml(const QByteArray& data, const QString& partName);

    // Moves to the next token; false at the end of the document or on the first failure.
    bool Next();
    BookStatus status() const { return status_; }

    bool IsStart() const { return xml_.isStartElement(); }
    bool IsEnd() const { return xml_.isEndElement(); }
    bool IsText() const { return xml_.isCharacters(); }
    // Local name of the current element, without its namespace prefix.
    QStringView Name() const { return xml_.name(); }
    QStringView Text() const { return xml_.text(); }
    // Value of the attribute with this local name, whatever its namespace; empty if absent.
    QString Attribute(QStringView localName) const;
    // Same, but only an attribute in some namespace (r:id), not an unprefixed one.
    QString NamespacedAttribute(QStringView localName) const;
    // Depth of the current element: 1 for the root.
    int Depth() const { return depth_; }

    // The text inside the current start element, up to its end, of which the first keep
    // characters are kept; positioned on that end.
    QString ReadText(qsizetype keep);

  private:
    void Fail(const QString& why);

    // Feeds the next piece of data_ to the reader; false when all of it was given.
    bool FeedMore();

    QByteArray data_;
    qsizetype fed_ = 0;
    QXmlStreamReader xml_;
    QString part_;
    BookStatus status_;
    int depth_ = 0;
    bool pendingPop_ = false;
};

}  // namespace zelvarin
