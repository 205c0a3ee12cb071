#pragma once
// The dialog "Export to XML": a destination file and the items (all shown
// or the selection), written as the items XML the XML import reads.
#include "ui/output/cOutputDialogs.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TfmExportXML : public QDialog {
    Q_OBJECT
public:
    TfmExportXML(const TExportSource& source, QWidget* owner);
    static bool OpenForm(const TExportSource& source, QWidget* owner);

    virtual TDataRefList* GetCustomItemList() { return nullptr; }
    virtual void UpdateSelectionCaptions();
    int GetSelectionType() const;
    void LoadSettings();
    void SaveSettings();

    QLineEdit* edFileName;
    QPushButton* btBrowse;
    QRadioButton* rbAll;
    QRadioButton* rbSelection;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void btBrowseClick();
    void btOKClick();
    void edFileNameExit();

    TExportSource mSource;
    bool mShown = false;
};
