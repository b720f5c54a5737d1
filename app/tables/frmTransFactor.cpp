#include "frmTransFactor.h"

#include <CorvanaError.h>
#include <CvFactory.h>
#include <modDocTypes.h>

using namespace tables;

namespace {

EditorKind TableKind()
{
    EditorKind kind;
    kind.docType = modUtility::dtTransducerFactor;
    kind.captionTextId = 10014;
    kind.saveQuestionTextId = 13696;
    kind.validateFlag = true;
    kind.shiftLevel = false;
    return kind;
}

PointTableSpec Spec()
{
    PointTableSpec spec;
    spec.valueKind = PointValueKind::Level;
    spec.gridName = QStringLiteral("gexTransFactor");
    spec.freqCaptionId = 13684;
    spec.valueKey = QStringLiteral("Factor");
    spec.valueCaptionId = 13683;
    spec.dataLabelId = 13695;
    spec.header = true;
    spec.titleLabelName = QStringLiteral("lblTransFactor");
    spec.titleLabelId = 13686;
    spec.unitLabelId = 13687;
    spec.interpolationLabelId = 13691;
    spec.newDocument = [] {
        auto d = cvdata::NewTransducerFactor();
        d->setTitle(QString());
        d->setUnit(0);
        d->setInterpolation(0);
        d->Points()->Clear();
        return LevelDocument(d);
    };
    spec.fromDocument = [](cvdata::CvPtr<cvdata::ICvDocument> document) {
        auto d = std::dynamic_pointer_cast<cvdata::ICvTransducerFactor>(document);
        if (!d)
            throw corvana::CorvanaError(13, QStringLiteral("Type mismatch"), QStringLiteral("frmTransFactor"));
        return LevelDocument(d);
    };
    return spec;
}

} // namespace

frmTransFactor::frmTransFactor(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent)
    : PointTableWindow(main, TableKind(), Spec(), mdiChild, formName, parent)
{
}
