#pragma once
// The dialog "Export to XML": a destination file and the items (all shown
// or the selection), written as the items XML the XML import reads.
#include "ui/output/cOutputDialogs.h"

class TfmExportXML : public TExportToFileDialog {
    Q_OBJECT
public:
    TfmExportXML(const TExportSource& source, QWidget* owner);
    static bool OpenForm(const TExportSource& source, QWidget* owner);

    void LoadSettings();
    void SaveSettings() override;

protected:
    void FirstShow() override;

private:
    void btOKClick();
};
