/*
 * Describes a frequency list to the shared point-table window and adds no behaviour of its own.
 * The constructor builds the editor kind and the table configuration and passes both to the base
 * class. The configuration's two callbacks, one for a new list and one for an opened document, end
 * in the same adapter, so the window receives either in the same shape.
 */
#include "frmFreqList.h"

#include <CvFactory.h>
#include <modDocTypes.h>

using namespace tables;

namespace {

EditorKind TableKind()
{
    EditorKind kind;
    kind.docType = modUtility::dtFrequencyList;
    kind.captionTextId = 10012;
    kind.saveQuestionTextId = 13400;
    // A set flag holding false is not the same as std::nullopt, which would select the Validate
    // call without the flag.
    kind.validateFlag = false;
    kind.shiftLevel = false;
    return kind;
}

tables::PointDocument FreqListDocument(const cvdata::CvPtr<cvdata::ICvFrequencyList>& d)
{
    tables::PointDocument p;
    p.document = d;
    p.points = d->Points();
    p.detectorCodes = d->DetectorCodes();
    return p;
}

PointTableConfig Config()
{
    PointTableConfig config;
    config.valueKind = PointValueKind::Detector;
    config.gridName = QStringLiteral("gexFreqList");
    config.freqCaptionId = 13394;
    config.valueKey = QStringLiteral("Detect");
    config.valueCaptionId = 13395;
    config.dataLabelId = 13398;
    config.newDocument = [] {
        auto d = cvdata::NewFrequencyList();
        d->Points()->Clear();
        return FreqListDocument(d);
    };
    config.fromDocument = [](cvdata::CvPtr<cvdata::ICvDocument> document) {
        return FreqListDocument(DocumentAs<cvdata::ICvFrequencyList>(document, QStringLiteral("frmFreqList")));
    };
    return config;
}

} // namespace

frmFreqList::frmFreqList(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent)
    : PointTableWindow(main, TableKind(), Config(), mdiChild, formName, parent)
{
}
