#pragma once
// Windows come back where the user left them: each window's placement is
// stored as a 44-byte record under "<key path>\WindowPlacement", named after
// the window, and a stored position that is no longer on any screen is
// refused. Also the store and restore of sizing panels (cSizePanel.h).
#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

class QTreeView;

class QWidget;
class TRegistryHive;
class TRegistryIniFile;
class TSizePanel;

// Show commands of the record.
inline constexpr std::int32_t kShowNormal = 1;
inline constexpr std::int32_t kShowMinimized = 2;
inline constexpr std::int32_t kShowMaximized = 3;

// The window-placement record; right and bottom are exclusive.
struct TWindowPlacement {
    static constexpr int kSize = 44;

    std::int32_t length = kSize;
    std::int32_t flags = 0;
    std::int32_t showCmd = kShowNormal;
    std::int32_t minX = -1;
    std::int32_t minY = -1;
    std::int32_t maxX = -1;
    std::int32_t maxY = -1;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    QRect NormalRect() const { return QRect(left, top, right - left, bottom - top); }
    void SetNormalRect(const QRect& rect);

    // Little-endian, fields in declaration order.
    QByteArray ToBytes() const;
    // False unless exactly 44 bytes whose length field says 44.
    static bool FromBytes(const QByteArray& bytes, TWindowPlacement& placement);
};

class TFormPlacement {
public:
    // Stores the window's placement as the value named after the window.
    // Write errors are ignored.
    static void SavePlacement(QWidget* form, const QString& keyPath);
    static void SavePlacement(QWidget* form, const QString& keyPath, TRegistryHive& hive);

    // Restores a stored placement, or centres the window on the primary
    // screen when there is none, it cannot be read or it is off every
    // screen. Fixed-size windows keep their size and take only the position.
    // True when a stored value was found and read.
    static bool RestorePlacement(QWidget* form, const QString& keyPath);
    static bool RestorePlacement(QWidget* form, const QString& keyPath, TRegistryHive& hive);

    // Whether a placement may be applied: maximised always; otherwise only
    // when its whole normal rectangle lies on the screens.
    static bool CheckPlacement(const TWindowPlacement& placement);
    static bool CheckPlacement(const TWindowPlacement& placement, const QList<QRect>& screens);

    // Centres the window on the primary screen, keeping its window state.
    static void CenterOnScreen(QWidget* form);
    // Centres the window on its visible owner, within the owner's screen;
    // leaves it where it is when the owner is missing or hidden.
    static void CenterWithinOwner(QWidget* form, QWidget* owner);

    // A list's column widths in the settings file, each under the key the
    // format makes of its column number ("ChangesCol%1Width"). A width not
    // stored, or not above 0, leaves the column as the view has it.
    static void RestoreColumnWidths(QTreeView* view, const QString& section, const QString& keyFormat);
    static void SaveColumnWidths(const QTreeView* view, const QString& section, const QString& keyFormat);

    // The window's placement as it is now.
    static TWindowPlacement CurrentPlacement(const QWidget* form);
};

// Size-panel values live in the settings store, section "<section>\<panel name>":
// "Height" or "Width" (the open size) and "Closed".
void RestoreSizePanel(const QString& section, TSizePanel* panel, int defaultWidth, int defaultHeight);
void RestoreSizePanel(const TRegistryIniFile& ini, const QString& section, TSizePanel* panel, int defaultWidth,
                      int defaultHeight);
void SaveSizePanel(const QString& section, const TSizePanel* panel);
void SaveSizePanel(TRegistryIniFile& ini, const QString& section, const TSizePanel* panel);
