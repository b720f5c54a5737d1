#include "frmLimitLine.h"

#include <CorvanaError.h>
#include <CvFactory.h>
#include <modDocTypes.h>

using namespace tables;

namespace {

EditorKind TableKind()
{
    EditorKind kind;
    kind.docType = modUtility::dtLimitLine;
    kind.captionTextId = 10016;
    kind.saveQuestionTextId = 13515;
    kind.validateFlag = true;
    kind.shiftLevel = true;
    return kind;
}

PointTableSpec Spec()
{
    PointTableSpec spec;
    spec.valueKind = PointValueKind::Level;
    spec.gridName = QStringLiteral("gexLimitLine");
    spec.freqCaptionId = 13504;
    spec.valueKey = QStringLiteral("Limit");
    spec.valueCaptionId = 13505;
    spec.dataLabelId = 13513;
    spec.header = true;
    spec.titleLabelName = QStringLiteral("lblLimitLine");
    spec.titleLabelId = 13503;
    spec.unitLabelId = 13512;
    spec.interpolationLabelId = 13511;
    spec.newDocument = [] {
        auto d = cvdata::NewLimitLine();
        d->setTitle(QString());
        d->setUnit(0);
        d->setInterpolation(0);
        d->Points()->Clear();
        return LevelDocument(d);
    };
    spec.fromDocument = [](cvdata::CvPtr<cvdata::ICvDocument> document) {
        auto d = std::dynamic_pointer_cast<cvdata::ICvLimitLine>(document);
        if (!d)
            throw corvana::CorvanaError(13, QStringLiteral("Type mismatch"), QStringLiteral("frmLimitLine"));
        return LevelDocument(d);
    };
    return spec;
}

} // namespace

frmLimitLine::frmLimitLine(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent)
    : PointTableWindow(main, TableKind(), Spec(), mdiChild, formName, parent)
{
}
