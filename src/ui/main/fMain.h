#pragma once
// The main window. For now the frame: caption, menu with About and Exit, the
// log's session header, and the user-message entry point.
#include <QMainWindow>

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // Restores a minimised window and brings it to the front.
    void BringToFront();

    // Local changes awaiting synchronisation, counted from item-modified messages.
    int LocalChangeCount() const { return mLocalChangeCount; }

protected:
    void customEvent(QEvent* event) override;

private:
    void FormCreate();
    void CreateMenus();

    int mLocalChangeCount = 0;
};
