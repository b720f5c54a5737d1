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

PointTableSpec Spec()
{
    PointTableSpec spec;
    spec.valueKind = PointValueKind::Detector;
    spec.gridName = QStringLiteral("gexFreqList");
    spec.freqCaptionId = 13394;
    spec.valueKey = QStringLiteral("Detect");
    spec.valueCaptionId = 13395;
    spec.dataLabelId = 13398;
    spec.newDocument = [] {
        auto d = cvdata::NewFrequencyList();
        d->Points()->Clear();
        return FreqListDocument(d);
    };
    spec.fromDocument = [](cvdata::CvPtr<cvdata::ICvDocument> document) {
        return FreqListDocument(DocumentAs<cvdata::ICvFrequencyList>(document, QStringLiteral("frmFreqList")));
    };
    return spec;
}

} // namespace

frmFreqList::frmFreqList(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent)
    : PointTableWindow(main, TableKind(), Spec(), mdiChild, formName, parent)
{
}
