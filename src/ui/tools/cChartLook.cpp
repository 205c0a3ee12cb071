#include "ui/tools/cChartLook.h"

#include "model/cData.h"
#include "ui/common/cAppSkins.h"

QString ChartLabel(const QString& name)
{
    return name.size() > kChartLabelLength ? name.left(kChartLabelLength) + QStringLiteral("...") : name;
}

QString ChartOtherLabel()
{
    return LangText(QStringLiteral("strOther"), QStringLiteral("Other"));
}

bool ChartDarkLook()
{
    return TAppSkins::GetSkinType() == kSkinDark;
}

TChartColors ChartColors()
{
    return {TAppSkins::GetEditorColor(), TAppSkins::GetTextColor()};
}

void AppendChartCategory(QStringList& categories, const QString& label)
{
    QString distinct = label;
    while (categories.contains(distinct))
        distinct += QChar(0x200B);
    categories << distinct;
}

QString ChartValueText(double value, const QString& moneySymbol)
{
    if (!moneySymbol.isEmpty())
        return moneySymbol + QString::number(value, 'f', 2);
    return QString::number(value, 'g', 12);
}
