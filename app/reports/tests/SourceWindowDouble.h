#pragma once
// A measurement window as the report window sees it: its report values come
// from a data source the test gives (a recording one, or a real measurement
// with the window's own keys answered here), its caption and assistant page
// index from the test; every command does nothing.
#include <IMeasurementWindow.h>
#include <RecordingGrid.h>
#include <modDocTypes.h>

#include <QVariant>
#include <functional>

namespace reports::test {

class SourceWindowDouble : public docwindow::IMeasurementWindow {
public:
    explicit SourceWindowDouble(cvdata::ICvReport& values) : m_values(values) {}

    QWidget* Widget() override { return nullptr; }
    int32_t DocType() const override { return modUtility::dtMeasurement; }
    bool MDIChild() const override { return false; }
    void setData(cvdata::CvPtr<cvdata::ICvDocument>) override {}
    cvdata::CvPtr<cvdata::ICvDocument> Data() const override { return measurement; }
    void ToolBarButtonClick(QAction*) override {}
    void ToolBarButtonMenuClick(QAction*) override {}
    cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const override { return nullptr; }
    int16_t AssistantIndex() const override { return assistantIndex; }
    void OkToUnload(bool&) override {}
    QList<QMenu*> Menus() const override { return {}; }
    QString Caption() const override { return caption; }
    void UpdateMRUMenu(const QStringList&) override {}

    cvdata::CvPtr<cvdata::ICvMeasurement> Measurement() const override { return measurement; }
    void ScanStart() override {}
    void ScanPause() override {}
    void ScanContinueFromPause() override {}
    void ScanContinueFrequency() override {}
    void ScanStop() override {}
    void AnalysePeakSearch() override {}
    void AnalyseImport() override {}
    void AnalyseFinalMeasurement() override {}
    void MarkerSettings() override {}
    bool ShowAnalyseSettings() override { return false; }
    void FilePageSetup() override {}
    void ViewYAxisScale() override {}
    QAction* MenuItem(const QString&) const override { return nullptr; }
    corvana::IGrid& gexPeakList() override { return m_grid; }

    // "filename" is the window's caption; answers set in `own` come first.
    QVariant Value(cvdata::ReportField& field) override
    {
        if (own) {
            const QVariant v = own(field);
            if (v.isValid())
                return v;
        }
        if (field.Name == QLatin1String("filename"))
            return caption;
        return m_values.Value(field);
    }
    void setValue(cvdata::ReportField& field, const QVariant& value) override { m_values.setValue(field, value); }

    QString caption = QStringLiteral("Measurement 1");
    int16_t assistantIndex = 7;
    cvdata::CvPtr<cvdata::ICvMeasurement> measurement;
    std::function<QVariant(const cvdata::ReportField&)> own;

private:
    cvdata::ICvReport& m_values;
    corvana::RecordingGrid m_grid;
};

} // namespace reports::test
