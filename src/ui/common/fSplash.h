#pragma once
// The splash window shown while the main window is being created.
#include <QWidget>

class QLabel;

class TfmSplashBase : public QWidget {
    Q_OBJECT
public:
    explicit TfmSplashBase(QWidget* parent = nullptr);

protected:
    QLabel* imLogo = nullptr;
    void resizeEvent(QResizeEvent* event) override;
};

class TfmSplash : public TfmSplashBase {
    Q_OBJECT
public:
    explicit TfmSplash(QWidget* parent = nullptr);

    QLabel* laVersion = nullptr;
    QLabel* laArch = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
