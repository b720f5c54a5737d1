/*
 * Gives the shared point-table window its texts, names and document type for transducer factors.
 * One id set feeds both the editor kind and the table configuration, so the two cannot disagree.
 */
#include "frmTransFactor.h"

#include <CvFactory.h>
#include <modDocTypes.h>

using namespace tables;

namespace {

// The limit line's table without Shift Level.
LevelTableIds Ids()
{
    LevelTableIds ids;
    ids.docType = modUtility::dtTransducerFactor;
    ids.captionTextId = 10014;
    ids.saveQuestionTextId = 13696;
    ids.shiftLevel = false;
    ids.formName = QStringLiteral("frmTransFactor");
    ids.gridName = QStringLiteral("gexTransFactor");
    ids.freqCaptionId = 13684;
    ids.valueKey = QStringLiteral("Factor");
    ids.valueCaptionId = 13683;
    ids.dataLabelId = 13695;
    ids.titleLabelName = QStringLiteral("lblTransFactor");
    ids.titleLabelId = 13686;
    ids.unitLabelId = 13687;
    ids.interpolationLabelId = 13691;
    return ids;
}

} // namespace

// The base class takes both arguments by the time its constructor runs, so nothing here may depend
// on this object's members. The factory function goes in uncalled.
frmTransFactor::frmTransFactor(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent)
    : PointTableWindow(main, LevelTableKind(Ids()), LevelTableConfig(Ids(), &cvdata::NewTransducerFactor), mdiChild,
                       formName, parent)
{
}
