#pragma once
// The main window's seven screen layouts: one record of panel sizes per
// layout, each stored in its own section under "fmMain\Layout\".
#include <QString>
#include <array>

class TRegistryIniFile;

inline constexpr int kScreenLayoutCount = 7;
// The layout that none was applied yet.
inline constexpr int kNoScreenLayout = 255;

struct TScreenLayoutRecord {
    int treeHeight = 0;
    int treeWidth = 0;
    bool treeClosed = false;
    bool withoutTree = false; // not stored: types 5 and 6
    int infoHeight = 0;
    int infoWidth = 0;
    bool infoClosed = false;
    int listHeight = 0;
    int listWidth = 0;
    bool listClosed = false;

    bool operator==(const TScreenLayoutRecord&) const = default;
};

using TScreenLayouts = std::array<TScreenLayoutRecord, kScreenLayoutCount>;

// The sizes the defaults are taken from: W and H of the explorer panel, P
// the height of its parent panel.
struct TLayoutArea {
    int explorerWidth = 0;
    int explorerHeight = 0;
    int parentHeight = 0;
};

// "fmMain\Layout\<name of the type>"; empty outside 0..6.
QString ScreenLayoutSection(int type);
bool IsValidScreenLayout(int type);

// Reads the seven records (in the order 3, 0, 1, 4, 2, 5, 6), each value
// missing from the store taking the default of its layout.
TScreenLayouts LoadScreenLayouts(const TRegistryIniFile& ini, const TLayoutArea& area);
// Writes the seven records in the order 3, 0, 1, 4, 2, 6, 5.
void SaveScreenLayouts(TRegistryIniFile& ini, const TScreenLayouts& layouts);
