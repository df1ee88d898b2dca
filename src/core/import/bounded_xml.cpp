/*
 * Wraps QXmlStreamReader for one workbook part, giving it the data in 1 MiB pieces and tracking
 * element depth itself. Next() refills the reader whenever it reports a premature end while data
 * remains. It turns DTDs, entity references, invalid XML and nesting beyond kMaxXmlDepth into a
 * damaged-book status; after the first failure every call returns false. ReadText() collects
 * character data up to the matching end element.
 */
#include "core/import/bounded_xml.h"

namespace zelvarin {

namespace {

// The reader is given its data a piece at a time, so that it also reports a long text in
// pieces: given all at once, it would hold a whole text of hundreds of megabytes as one.
constexpr qsizetype kFeedBytes = 1 << 20;

}  // namespace

BoundedXml::BoundedXml(const QByteArray& data, const QString& partName)
    : data_(data), part_(partName) {
    FeedMore();
}

bool BoundedXml::FeedMore() {
    // With 2.5 MiB of data, calls give 1 MiB, 1 MiB and 0.5 MiB, and the fourth returns false.
    if (fed_ >= data_.size()) return false;
    const qsizetype n = qMin(kFeedBytes, data_.size() - fed_);
    xml_.addData(data_.sliced(fed_, n));
    fed_ += n;
    return true;
}

void BoundedXml::Fail(const QString& why) {
    // Only the first failure is kept; later ones leave its message in place.
    if (status_.ok())
        status_ = BookStatus::Error(kBookErrDamaged,
                                    QStringLiteral("工作簿已损坏：“%1”%2").arg(part_, why));
}

bool BoundedXml::Next() {
    if (!status_.ok()) return false;
    // An end element still counts at its own depth; leave it on the next step.
    if (pendingPop_) {
        // For <a><b/></a>, start b reads depth 2, end b still 2, and the step after drops to 1.
        --depth_;
        pendingPop_ = false;
    }
    if (xml_.atEnd()) {
        if (xml_.hasError())
            Fail(QStringLiteral("不是有效的 XML（%1，第 %2 行）")
                     .arg(xml_.errorString())
                     .arg(xml_.lineNumber()));
        return false;
    }
    QXmlStreamReader::TokenType token = xml_.readNext();
    // A premature end only means the reader ran out of fed data; once FeedMore has nothing left,
    // the Invalid case reports it.
    while (token == QXmlStreamReader::Invalid &&
           xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError && FeedMore())
        token = xml_.readNext();
    switch (token) {
        case QXmlStreamReader::StartElement:
            // Depth rises before the check, so the 65th nested level fails.
            if (++depth_ > kMaxXmlDepth) {
                Fail(QStringLiteral("的 XML 嵌套超过 %1 层").arg(kMaxXmlDepth));
                return false;
            }
            return true;
        case QXmlStreamReader::EndElement:
            pendingPop_ = true;
            return true;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            Fail(QStringLiteral("含有 DTD 或实体引用，不予读取"));
            return false;
        case QXmlStreamReader::Invalid:
            Fail(QStringLiteral("不是有效的 XML（%1，第 %2 行）")
                     .arg(xml_.errorString())
                     .arg(xml_.lineNumber()));
            return false;
        case QXmlStreamReader::EndDocument:
            return false;
        // Characters, comments and other tokens pass through without changing depth.
        default:
            return true;
    }
}

QString BoundedXml::Attribute(QStringView localName) const {
    for (const QXmlStreamAttribute& a : xml_.attributes())
        if (a.name() == localName) return a.value().toString();
    return {};
}

QString BoundedXml::NamespacedAttribute(QStringView localName) const {
    for (const QXmlStreamAttribute& a : xml_.attributes())
        if (a.name() == localName && !a.namespaceUri().isEmpty()) return a.value().toString();
    return {};
}

QString BoundedXml::ReadText(qsizetype keep) {
    QString text;
    // Because an end element keeps its start's depth, the loop stops on the matching end, not an
    // inner one.
    const int depth = depth_;
    while (Next()) {
        // With keep 5, pieces "abc" and "defg" give "abcde"; later pieces add nothing, and a
        // failure leaves partial text with status set.
        if (IsText())
            text += Text().first(qMin(Text().size(), keep - text.size()));
        else if (IsEnd() && depth_ == depth)
            break;
    }
    return text;
}

}  // namespace zelvarin
