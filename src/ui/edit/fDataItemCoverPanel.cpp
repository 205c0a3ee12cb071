/*
 * Shows a cover or its drop hint in one cell and turns drops and right clicks into signals,
 * leaving it to the receiver to act on them. A drag is accepted on entry if it has addresses or
 * text; the drop is then reduced to one string by DropText and sent with its position.
 */
#include "ui/edit/fDataItemCoverPanel.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

TCoverPanel::TCoverPanel(QLabel* picture, QWidget* parent)
    : QWidget(parent), mPicture(picture ? picture : new QLabel), mHint(new QLabel(this))
{
    setObjectName(QStringLiteral("pnCover"));
    setAcceptDrops(true);
    mHint->setObjectName(QStringLiteral("pnCoverHint"));
    mHint->setAlignment(Qt::AlignCenter);
    mHint->setWordWrap(true);
    // Reparenting gives the panel ownership, so the label is deleted with it.
    mPicture->setParent(this);
    mPicture->setAlignment(Qt::AlignCenter);
    // Both in one cell: the hint shows through while the picture is hidden.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mHint, 0, 0);
    layout->addWidget(mPicture, 0, 0);
    setMinimumSize(200, 260);
}

QString TCoverPanel::DropText(const QMimeData* data)
{
    if (!data)
        return {};
    if (data->hasUrls() && !data->urls().isEmpty()) {
        // Only the first address counts when several files are dropped together.
        const QUrl url = data->urls().first();
        return url.isLocalFile() ? url.toLocalFile() : url.toString();
    }
    return data->text().trimmed();
}

void TCoverPanel::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TCoverPanel::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void TCoverPanel::dropEvent(QDropEvent* event)
{
    const QString text = DropText(event->mimeData());
    event->acceptProposedAction();
    // Blank text trims to nothing and sends no signal.
    if (!text.isEmpty())
        emit dropped(text, event->position().toPoint());
}

void TCoverPanel::contextMenuEvent(QContextMenuEvent* event)
{
    emit menuRequested(event->pos());
}
