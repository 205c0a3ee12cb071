/*
 * Loads and saves the panel sizes and closed flags of the screen layouts in a registry-style
 * store. Loading first works out a layout's defaults from the measures of the main window's area,
 * partly from older per-panel sections, then lets each stored value override its default. Saving
 * writes the same value names back, so the names in the reader and the writer must stay in step.
 * The layout type ties everything together: it is the array slot, the index of the section name
 * and the choice of defaults.
 */
#include "ui/main/ScreenLayouts.h"

#include "platform/registry/Registry.h"

namespace {

// The position in this table is the layout type. Moving a name would make a layout read and
// overwrite the section of another one.
const char* const kLayoutNames[kScreenLayoutCount] = {"HorizontalSplit", "VerticalSplit", "FullWidthDetails",
                                                      "FullHeightTree", "FullHeightDetails", "TwoPanelVertical",
                                                      "ClassicNoTree"};

struct TPanelDefaults {
    int height;
    int width;
    bool closed = false;
};

// Defaults of one layout, in the record's panel order: tree, info, list.
struct TLayoutDefaults {
    TPanelDefaults tree, info, list;
};

// The older per-panel sections, read (never written) as the defaults of
// layouts 3 and 6.
TPanelDefaults ReadOlderPanel(const TRegistryIniFile& ini, const char* panel, int defaultHeight, int defaultWidth)
{
    const QString section = QStringLiteral("fmMain\\") + QLatin1String(panel);
    return {ini.ReadInteger(section, QStringLiteral("Height"), defaultHeight),
            ini.ReadInteger(section, QStringLiteral("Width"), defaultWidth),
            ini.ReadBool(section, QStringLiteral("Closed"), false)};
}

TLayoutDefaults DefaultsOf(int type, const TRegistryIniFile& ini, const TLayoutArea& area)
{
    const int w = area.explorerWidth;
    const int h = area.explorerHeight;
    const int p = area.parentHeight;
    switch (type) {
    // The defaults are fractions of the area, cut to whole pixels: a width of 1000 gives 150, 650
    // and 150. Sizes given as 0 here are still read from and written to the store.
    case 0:
        return {{0, int(0.15 * w)}, {0, int(0.65 * w)}, {0, int(0.15 * w)}};
    case 1:
        return {{h / 3, 0}, {h / 3, 0}, {h / 3, 0}};
    case 2:
        return {{0, w / 2}, {2 * h / 3, 0}, {0, w / 2}};
    // Info is read before list because the list's default height is what info leaves over. With h
    // = 600 and nothing stored both get 300; an older info height of 200 gives the list 400. The
    // width is cut before it is doubled, so w = 101 gives 2 * 37 = 74.
    case 3: {
        const TPanelDefaults tree = ReadOlderPanel(ini, "pnTree", h, int(0.2 * w));
        const TPanelDefaults info = ReadOlderPanel(ini, "pnInfo", int(0.5 * h), 2 * int(0.37 * w));
        const TPanelDefaults list = ReadOlderPanel(ini, "pnList", h - info.height, 2 * int(0.37 * w));
        return {tree, info, list};
    }
    case 4:
        return {{p / 2, 0}, {0, int(0.65 * w)}, {p / 2, 0}};
    case 5:
        return {{0, w / 2}, {h / 2, 0}, {0, w / 2}};
    // Type 6 lands here. Unlike in type 3, the list's default height does not depend on the info
    // height read.
    default:
        return {ReadOlderPanel(ini, "pnTree", h, w / 2), ReadOlderPanel(ini, "pnInfo", h / 2, w / 2),
                ReadOlderPanel(ini, "pnList", h / 2, w / 2)};
    }
}

TScreenLayoutRecord ReadLayout(const TRegistryIniFile& ini, int type, const TLayoutArea& area)
{
    const TLayoutDefaults d = DefaultsOf(type, ini, area);
    const QString section = ScreenLayoutSection(type);
    auto number = [&](const char* name, int fallback) { return ini.ReadInteger(section, QLatin1String(name), fallback); };
    auto flag = [&](const char* name, bool fallback) { return ini.ReadBool(section, QLatin1String(name), fallback); };
    TScreenLayoutRecord record;
    record.treeHeight = number("pnTreeHeight", d.tree.height);
    record.treeWidth = number("pnTreeWidth", d.tree.width);
    record.treeClosed = flag("pnTreeHotSpotClosed", d.tree.closed);
    record.withoutTree = type == 5 || type == 6;
    record.infoHeight = number("pnInfoHeight", d.info.height);
    record.infoWidth = number("pnInfoWidth", d.info.width);
    record.infoClosed = flag("pnInfoHotSpotClosed", d.info.closed);
    record.listHeight = number("pnListHeight", d.list.height);
    record.listWidth = number("pnListWidth", d.list.width);
    record.listClosed = flag("pnListHotSpotClosed", d.list.closed);
    return record;
}

void WriteLayout(TRegistryIniFile& ini, int type, const TScreenLayoutRecord& record)
{
    const QString section = ScreenLayoutSection(type);
    ini.WriteInteger(section, QStringLiteral("pnTreeHeight"), record.treeHeight);
    ini.WriteInteger(section, QStringLiteral("pnTreeWidth"), record.treeWidth);
    ini.WriteBool(section, QStringLiteral("pnTreeHotSpotClosed"), record.treeClosed);
    ini.WriteInteger(section, QStringLiteral("pnInfoHeight"), record.infoHeight);
    ini.WriteInteger(section, QStringLiteral("pnInfoWidth"), record.infoWidth);
    ini.WriteBool(section, QStringLiteral("pnInfoHotSpotClosed"), record.infoClosed);
    ini.WriteInteger(section, QStringLiteral("pnListHeight"), record.listHeight);
    ini.WriteInteger(section, QStringLiteral("pnListWidth"), record.listWidth);
    ini.WriteBool(section, QStringLiteral("pnListHotSpotClosed"), record.listClosed);
}

} // namespace

bool IsValidScreenLayout(int type)
{
    return type >= 0 && type < kScreenLayoutCount;
}

// Type 3 gives "fmMain\Layout\FullHeightTree". The check comes first because the type indexes the
// name table directly.
QString ScreenLayoutSection(int type)
{
    if (!IsValidScreenLayout(type))
        return {};
    return QStringLiteral("fmMain\\Layout\\") + QLatin1String(kLayoutNames[type]);
}

TScreenLayouts LoadScreenLayouts(const TRegistryIniFile& ini, const TLayoutArea& area)
{
    TScreenLayouts layouts;
    for (int type : {3, 0, 1, 4, 2, 5, 6})
        layouts[std::size_t(type)] = ReadLayout(ini, type, area);
    return layouts;
}

// The list must name each type once: a type left out would keep its old values in the store.
void SaveScreenLayouts(TRegistryIniFile& ini, const TScreenLayouts& layouts)
{
    for (int type : {3, 0, 1, 4, 2, 6, 5})
        WriteLayout(ini, type, layouts[std::size_t(type)]);
}
