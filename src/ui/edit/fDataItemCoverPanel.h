#pragma once
// The area in which an item screen shows one cover: the picture over a
// panel that carries the drop hint while there is none. It takes drops of
// files, web images and text, and asks for its menu on a right click.
#include "ui/edit/fDataItemImages.h"

#include <QPoint>
#include <QWidget>

class QLabel;

class TCoverPanel : public QWidget {
    Q_OBJECT
public:
    // The picture label is adopted (made when nil).
    TCoverPanel(QLabel* picture, QWidget* parent);

    QLabel* Picture() const { return mPicture; }
    QLabel* Hint() const { return mHint; }

    // The text a drop carries: a local file's path, else an address, else the text.
    static QString DropText(const class QMimeData* data);

signals:
    // Something was dropped at the point (panel coordinates).
    void dropped(const QString& text, const QPoint& point);
    void menuRequested(const QPoint& point);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* mPicture;
    QLabel* mHint;
};
