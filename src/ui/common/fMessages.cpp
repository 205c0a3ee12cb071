/*
 * Lists messages with state icons in a one-column table and sizes the window to them. OpenForm
 * lends the caller's list to the form and runs it modally; showing the window calls FormShow,
 * which parses each line, fills the table and sets the height. Placement is restored on show and
 * saved in done(), both under PlacementKey. The help handler is shared by all windows of this
 * class.
 */
#include "ui/common/fMessages.h"

#include "services/DpiUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

constexpr int kMaxVisibleRows = 25;

// A static inside the function is built on first use, so the handler can be set at any point of
// program start.
std::function<void(const QString&)>& HelpHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

QPixmap DrawStateIcon(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    QString mark;
    if (index == 1) {
        painter.setBrush(QColor(0xF2, 0x9F, 0x39));
        painter.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 15), QPointF(1, 15)}));
        mark = QStringLiteral("!");
    } else {
        painter.setBrush(index == 0 ? QColor(0xC8, 0x3A, 0x36) : QColor(0x0A, 0x70, 0x96));
        painter.drawEllipse(QRectF(1, 1, 14, 14));
        mark = index == 0 ? QStringLiteral("\u00D7") : QStringLiteral("i");
    }
    painter.setPen(Qt::white);
    // The triangle is wide at its foot, so its mark is drawn 3 pixels lower than the ones in the
    // circles.
    painter.drawText(QRect(0, index == 1 ? 3 : 0, 16, 16), Qt::AlignCenter, mark);
    return pixmap;
}

} // namespace

// Only the first "#" splits: "warning#Disc #2" gives icon 1 and the text "Disc #2". The state word
// is compared with its case, and an unknown word is dropped: "note#text" shows "text" without an
// icon.
TMessageLine TfmMessages::ParseMessageLine(const QString& line)
{
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return {-1, line};
    const QString state = line.left(hash);
    int icon = -1;
    if (state == QLatin1String("error"))
        icon = 0;
    else if (state == QLatin1String("warning"))
        icon = 1;
    else if (state == QLatin1String("info"))
        icon = 2;
    return {icon, line.mid(hash + 1)};
}

QIcon TfmMessages::StateIcon(int index)
{
    if (index < 0 || index > 2)
        return {};
    // Built on the first call, not at program start, because a QPixmap needs the application
    // object to exist.
    static const QIcon icons[] = {QIcon(DrawStateIcon(0)), QIcon(DrawStateIcon(1)), QIcon(DrawStateIcon(2))};
    return icons[index];
}

void TfmMessages::SetHelpHandler(std::function<void(const QString& topic)> handler)
{
    HelpHandler() = std::move(handler);
}

TfmMessages::TfmMessages(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmMessages"));
    resize(750, 300);
    mRowHeight = 0;

    tlMessages = new QTableWidget(0, 1, this);
    tlMessages->setObjectName(QStringLiteral("tlMessages"));
    tlMessages->horizontalHeader()->hide();
    tlMessages->verticalHeader()->hide();
    tlMessages->horizontalHeader()->setStretchLastSection(true);
    tlMessages->setShowGrid(true);
    tlMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlMessages->setSelectionMode(QAbstractItemView::NoSelection);
    tlMessages->setFocusPolicy(Qt::NoFocus);
    tlMessages->setWordWrap(true);

    paButtons = new QFrame(this);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    paButtons->setFixedHeight(41);
    btOK = AddResultButton(this, "btOK", QStringLiteral("OK"), mrOk);
    // AddResultButton places the button on the dialog; it moves into the panel, and the geometry
    // below counts from the panel's corner.
    btOK->setParent(paButtons);
    btOK->setGeometry(0, 8, 75, 25);
    btOK->setDefault(true);
    btHelp = new QPushButton(QStringLiteral("Help"), paButtons);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btHelp->setGeometry(8, 8, 75, 25);
    // The handler is looked up at the click, so one set after the window was built still counts;
    // with none set, the click does nothing.
    connect(btHelp, &QPushButton::clicked, this, [this] {
        if (HelpHandler())
            HelpHandler()(mHelpKeyword);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tlMessages);
    layout->addWidget(paButtons);

    TAppSkins::ApplySkin(this);
}

TfmMessages* TfmMessages::CreateInstance(QWidget* pOwner)
{
    return new TfmMessages(pOwner);
}

bool TfmMessages::OpenForm(const QStringList& pStringList, const QString& pCaption, QWidget* pOwner,
                           const QString& pHelpKeyword)
{
    const std::unique_ptr<TfmMessages> form(CreateInstance(pOwner));
    // Only the address is kept. This holds because exec() returns before the caller's list can go
    // away; a form used in another way must keep the list alive itself.
    form->mMessages = &pStringList;
    form->mHelpKeyword = pHelpKeyword;
    form->setWindowTitle(pCaption);
    return form->exec() == mrOk;
}

// An empty key, as when Prefs is missing, turns off both restoring and saving of the placement.
QString TfmMessages::PlacementKey() const
{
    return Prefs ? Prefs->RegistryRoot() : QString();
}

void TfmMessages::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfmMessages::FormShow()
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::RestorePlacement(this, PlacementKey());
    btHelp->setVisible(!mHelpKeyword.isEmpty());

    ShowBusyCursor();
    // Drops rows left from an earlier show, so the list can be filled again.
    tlMessages->setRowCount(0);
    const QStringList lines = mMessages ? *mMessages : QStringList();
    tlMessages->setRowCount(static_cast<int>(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const TMessageLine line = ParseMessageLine(lines.at(row));
        auto* item = new QTableWidgetItem(StateIcon(line.icon), line.text);
        item->setFlags(Qt::ItemIsEnabled);
        // The table takes ownership of the item.
        tlMessages->setItem(row, 0, item);
    }
    tlMessages->resizeRowsToContents();
    for (int row = 0; row < tlMessages->rowCount(); ++row)
        mRowHeight = std::max(mRowHeight, tlMessages->rowHeight(row));
    ShowNormalCursor();

    const int rows = VisibleRows();
    // The restored width stays, while the height follows the messages, each row counted as high as
    // the tallest. With unscaled sizes, 3 messages and a tallest row of 24 give 3 * 26 + 41 + 20 =
    // 139; 30 messages count as 25 rows.
    resize(width(), rows * (ScaleByDPI(2) + mRowHeight) + paButtons->height() + ScaleByDPI(20));
}

int TfmMessages::VisibleRows() const
{
    return std::min(static_cast<int>(mMessages ? mMessages->size() : 0), kMaxVisibleRows);
}

// OK is not in a layout and is centred by hand: 750 wide with a button of 75 puts it at 338. Qt
// holds back resize events while the window is hidden, so btOK exists by the first one.
void TfmMessages::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    btOK->move(static_cast<int>(std::lround(width() / 2.0 - btOK->width() / 2.0)), btOK->y());
}

void TfmMessages::done(int result)
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::SavePlacement(this, PlacementKey());
    QDialog::done(result);
}
