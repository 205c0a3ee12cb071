/*
 * Saves and restores window positions, list column widths and the sizes of sizing panels. A
 * window's state and normal rectangle become a fixed-length record in the registry; on the way
 * back the record is decoded, checked against the screens present now and then applied, or the
 * window is centred on the primary screen instead. The record is stored under the window's object
 * name, so that name must be set, and be the same, at save and at restore. Column widths and the
 * panel overloads without a settings argument go through the shared Prefs and do nothing while it
 * is null.
 */
#include "ui/common/cFormPlacement.h"

#include "platform/registry/Registry.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cSizePanel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QRegion>
#include <QScreen>
#include <QTreeView>
#include <QWidget>
#include <QtEndian>

#include <algorithm>

namespace {

const QString kPlacementSection = QStringLiteral("WindowPlacement");

// Full screen geometry, not the available area, so a window partly behind a task bar still counts
// as on screen.
QList<QRect> ScreenRects()
{
    QList<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens())
        rects << screen->geometry();
    return rects;
}

// Gives an empty rectangle when there is no primary screen; CenterOnScreen tests for that.
QRect PrimaryScreenRect()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

// A fixed-size window cannot be resized by the user: it keeps its own size.
bool HasFixedSize(const QWidget* form)
{
    return form->minimumSize() == form->maximumSize() || form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

// Works in desktop coordinates: an 800 x 600 window on a 1920 x 1080 screen that starts at x =
// 1920 lands at (1920 + 560, 240), that is (2480, 240).
QRect CenteredOn(const QRect& screen, const QSize& size)
{
    return QRect(screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2,
                 size.width(), size.height());
}

void ApplyPlacement(QWidget* form, const TWindowPlacement& placement)
{
    QRect normal = placement.NormalRect();
    // A window maximised on a screen that is gone would come back off every
    // screen once the user restores it: its normal rectangle moves to the
    // primary screen.
    TWindowPlacement asNormal = placement;
    // CheckPlacement accepts a maximised record without looking at its rectangle, so the copy is
    // marked normal to have the rectangle really tested.
    asNormal.showCmd = kShowNormal;
    if (placement.showCmd == kShowMaximized && !TFormPlacement::CheckPlacement(asNormal, ScreenRects())) {
        const QRect primary = PrimaryScreenRect();
        normal = CenteredOn(primary, normal.size().boundedTo(primary.size()));
    }
    // The state is cleared before the geometry is set, so that the rectangle becomes the one the
    // window returns to after being maximised or minimised.
    form->setWindowState(Qt::WindowNoState);
    form->setGeometry(normal);
    if (placement.showCmd == kShowMaximized)
        form->setWindowState(Qt::WindowMaximized);
    else if (placement.showCmd == kShowMinimized)
        form->setWindowState(Qt::WindowMinimized);
}

} // namespace

// --- TWindowPlacement ---

void TWindowPlacement::SetNormalRect(const QRect& rect)
{
    // QRect::right() is x + width - 1, so the exclusive edges are computed from the size: x = 100
    // and width 800 give right = 900, not 899.
    left = rect.x();
    top = rect.y();
    right = rect.x() + rect.width();
    bottom = rect.y() + rect.height();
}

QByteArray TWindowPlacement::ToBytes() const
{
    // The order of this list is the stored format: eleven fields of 4 bytes make the 44, and field
    // i starts at byte 4 * i, so left (index 7) is at byte 28. FromBytes must read the same order.
    const std::int32_t fields[] = {length, flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom};
    QByteArray bytes(kSize, '\0');
    for (int i = 0; i < 11; ++i)
        qToLittleEndian<std::int32_t>(fields[i], bytes.data() + 4 * i);
    return bytes;
}

bool TWindowPlacement::FromBytes(const QByteArray& bytes, TWindowPlacement& placement)
{
    // Tested before the loop, which reads all 44 bytes without further checks. On either failure
    // the caller's placement is left unchanged.
    if (bytes.size() != kSize)
        return false;
    std::int32_t fields[11];
    for (int i = 0; i < 11; ++i)
        fields[i] = qFromLittleEndian<std::int32_t>(bytes.constData() + 4 * i);
    if (fields[0] != kSize)
        return false;
    placement = TWindowPlacement{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                                 fields[6], fields[7], fields[8], fields[9], fields[10]};
    return true;
}

// --- TFormPlacement ---

TWindowPlacement TFormPlacement::CurrentPlacement(const QWidget* form)
{
    TWindowPlacement placement;
    if (form->isMaximized())
        placement.showCmd = kShowMaximized;
    else if (form->isMinimized())
        placement.showCmd = kShowMinimized;
    // While a window is maximised, minimised or full screen its geometry is not the one to come
    // back to, so the normal geometry is stored instead.
    QRect normal = placement.showCmd == kShowNormal && !form->isFullScreen() ? form->geometry() : form->normalGeometry();
    // Falls back to the present geometry when Qt has no valid normal one to give.
    if (!normal.isValid())
        normal = form->geometry();
    placement.SetNormalRect(normal);
    return placement;
}

void TFormPlacement::SavePlacement(QWidget* form, const QString& keyPath)
{
    SavePlacement(form, keyPath, TRegistryHive::CurrentUser());
}

void TFormPlacement::SavePlacement(QWidget* form, const QString& keyPath, TRegistryHive& hive)
{
    if (!form)
        return;
    try {
        TRegistryIniFile ini(keyPath, hive);
        ini.WriteBinaryData(kPlacementSection, form->objectName(), CurrentPlacement(form).ToBytes());
        ini.UpdateFile();
    } catch (...) {
        // A placement that cannot be stored only costs the user the position.
    }
}

bool TFormPlacement::RestorePlacement(QWidget* form, const QString& keyPath)
{
    return RestorePlacement(form, keyPath, TRegistryHive::CurrentUser());
}

bool TFormPlacement::RestorePlacement(QWidget* form, const QString& keyPath, TRegistryHive& hive)
{
    if (!form)
        return false;
    try {
        const TRegistryIniFile ini(keyPath, hive);
        if (!ini.ValueExists(kPlacementSection, form->objectName())) {
            CenterOnScreen(form);
            return false;
        }
        TWindowPlacement stored;
        if (!TWindowPlacement::FromBytes(ini.ReadBinaryData(kPlacementSection, form->objectName()), stored)) {
            LogMessage(QStringLiteral("Window placement of %1 cannot be read").arg(form->objectName()), false, kLogError,
                       CurrentLogLevel());
            CenterOnScreen(form);
            return false;
        }
        // Taken before ApplyPlacement overwrites the geometry, since a fixed-size window gets this
        // size back below and keeps only the stored position.
        const TWindowPlacement current = CurrentPlacement(form);
        if (CheckPlacement(stored)) {
            ApplyPlacement(form, stored);
            if (HasFixedSize(form))
                form->resize(current.right - current.left, current.bottom - current.top);
        } else {
            CenterOnScreen(form);
        }
        // Also true when the stored position was refused and the window centred: the result tells
        // that a value was read, not that it was used.
        return true;
    } catch (const ERegistryError& error) {
        // Registry errors end here with a centred window; unlike in SavePlacement, other
        // exceptions pass on to the caller.
        LogMessage(QStringLiteral("Window placement of %1: %2").arg(form->objectName(), error.message()), false,
                   kLogError, CurrentLogLevel());
        CenterOnScreen(form);
        return false;
    }
}

bool TFormPlacement::CheckPlacement(const TWindowPlacement& placement)
{
    return CheckPlacement(placement, ScreenRects());
}

bool TFormPlacement::CheckPlacement(const TWindowPlacement& placement, const QList<QRect>& screens)
{
    // A maximised window fills a screen whatever its normal rectangle says; ApplyPlacement deals
    // with a rectangle that is off the screens.
    if (placement.showCmd == kShowMaximized)
        return true;
    // Right and bottom are exclusive: the window's last pixels are at right - 1
    // and bottom - 1, so a window that ends exactly at a screen's edge is
    // wholly on that screen.
    if (placement.right <= placement.left || placement.bottom <= placement.top)
        return false;
    // The corners are tested against the union of the screens, so a window may span two of them:
    // with two 1920-wide screens side by side, one from x = 1800 to 2100 passes. Without screens
    // the region is empty and the placement is refused.
    QRegion area;
    for (const QRect& screen : screens)
        area += screen;
    const QPoint corners[] = {{placement.left, placement.top},
                              {placement.right - 1, placement.top},
                              {placement.left, placement.bottom - 1},
                              {placement.right - 1, placement.bottom - 1}};
    return std::all_of(std::begin(corners), std::end(corners), [&area](const QPoint& p) { return area.contains(p); });
}

void TFormPlacement::CenterOnScreen(QWidget* form)
{
    const QRect screen = PrimaryScreenRect();
    if (!form || screen.isEmpty())
        return;
    // The move has to act on the normal window, so a maximised or minimised state is taken off
    // first and put back afterwards.
    const Qt::WindowStates state = form->windowState();
    form->setWindowState(Qt::WindowNoState);
    // The primary screen need not start at (0, 0) here.
    form->move(CenteredOn(screen, form->size()).topLeft());
    form->setWindowState(state);
}

void TFormPlacement::RestoreColumnWidths(QTreeView* view, const QString& section, const QString& keyFormat)
{
    if (!Prefs || !view)
        return;
    for (int column = 0; column < view->header()->count(); ++column) {
        // The default 0 stands for a missing key, so the test below skips missing and unusable
        // widths alike.
        const int width = Prefs->Ini().ReadInteger(section, keyFormat.arg(column), 0);
        if (width > 0)
            view->setColumnWidth(column, width);
    }
}

void TFormPlacement::SaveColumnWidths(const QTreeView* view, const QString& section, const QString& keyFormat)
{
    if (!Prefs || !view)
        return;
    for (int column = 0; column < view->header()->count(); ++column)
        Prefs->Ini().WriteInteger(section, keyFormat.arg(column), view->columnWidth(column));
}

void TFormPlacement::CenterWithinOwner(QWidget* form, QWidget* owner)
{
    // A hidden owner has no place on the screen to centre on.
    if (!form || !owner || !owner->isVisible())
        return;
    // The frame's size is used, title bar and borders included, because move() places a window by
    // its frame.
    QRect area(QPoint(0, 0), form->frameGeometry().size());
    area.moveCenter(owner->frameGeometry().center());
    // Kept on the owner's screen, so the window's title bar stays reachable.
    if (const QScreen* screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        // Pulls the frame back inside the edges: on a screen from 0 to 1919, an 800-wide frame at
        // 1500 moves to 1920 - 800 = 1120. The outer max wins when the window is larger than the
        // screen, which keeps its left edge, and below its top edge, in view.
        area.moveLeft(std::max(available.left(), std::min(area.left(), available.right() + 1 - area.width())));
        area.moveTop(std::max(available.top(), std::min(area.top(), available.bottom() + 1 - area.height())));
    }
    form->move(area.topLeft());
}

// --- Size panels ---

namespace {
// Each panel gets a subsection of its own, so panels sharing a section need distinct object names.
QString PanelSection(const QString& section, const TSizePanel* panel)
{
    return section + QLatin1Char('\\') + panel->objectName();
}
} // namespace

void RestoreSizePanel(const TRegistryIniFile& ini, const QString& section, TSizePanel* panel, int defaultWidth,
                      int defaultHeight)
{
    if (!panel)
        return;
    const QString key = PanelSection(section, panel);
    const QWidget* parent = panel->parentWidget();
    if (panel->SizesByHeight()) {
        int height = ini.ReadInteger(key, QStringLiteral("Height"), defaultHeight);
        // The size may have been stored while the window was larger, so it is capped at the
        // parent's present height; the parent should have its final size by now.
        if (parent)
            height = std::min(height, parent->height());
        panel->SetPanelSize(height);
    } else if (panel->SizesByWidth()) {
        int width = ini.ReadInteger(key, QStringLiteral("Width"), defaultWidth);
        if (parent)
            width = std::min(width, parent->width());
        panel->SetPanelSize(width);
    }
    panel->ResetHotSpot();
    // A client-aligned panel is not closed here, even when the stored flag says so.
    if (panel->Align() != TPanelAlign::alClient && ini.ReadBool(key, QStringLiteral("Closed"), false))
        panel->CloseHotSpot();
    else
        panel->RestoreHotSpot();
}

void RestoreSizePanel(const QString& section, TSizePanel* panel, int defaultWidth, int defaultHeight)
{
    if (Prefs)
        RestoreSizePanel(Prefs->Ini(), section, panel, defaultWidth, defaultHeight);
}

void SaveSizePanel(TRegistryIniFile& ini, const QString& section, const TSizePanel* panel)
{
    if (!panel)
        return;
    const QString key = PanelSection(section, panel);
    // A panel that sizes in neither direction stores only its Closed flag.
    if (panel->SizesByHeight())
        ini.WriteInteger(key, QStringLiteral("Height"), panel->HotSpotPosition());
    else if (panel->SizesByWidth())
        ini.WriteInteger(key, QStringLiteral("Width"), panel->HotSpotPosition());
    ini.WriteBool(key, QStringLiteral("Closed"), panel->HotSpotClosed());
}

void SaveSizePanel(const QString& section, const TSizePanel* panel)
{
    if (Prefs)
        SaveSizePanel(Prefs->Ini(), section, panel);
}
