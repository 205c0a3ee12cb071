#include "ui/common/cAppFonts.h"

#include "services/cVellorPrefs.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>

namespace {

QString UserFontName()
{
    return Prefs ? Prefs->UserFontName() : TAppFonts::DefaultFontName();
}

int UserFontSize()
{
    return Prefs ? Prefs->UserFontSize() : TAppFonts::kDefaultListSize;
}

void SetUserFontSize(int size)
{
    if (Prefs)
        Prefs->SetUserFontSize(size);
}

bool IsMainList(const QWidget* widget)
{
    const QString name = widget->objectName();
    if (name != QLatin1String("tlMain") && name != QLatin1String("tvMain"))
        return false;
    // The filter editor has a list of that name too; it keeps its own size.
    const QWidget* container = widget->parentWidget();
    return !container
           || !(container->inherits("TfmFilterTree") || container->objectName() == QLatin1String("fmFilterTree"));
}

void SetFace(QWidget* widget, const QString& face)
{
    QFont font = widget->font();
    font.setFamily(face);
    widget->setFont(font);
}

} // namespace

QString TAppFonts::DefaultFontName()
{
    const QString face = QFontDatabase::systemFont(QFontDatabase::TitleFont).family();
    return face.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : face;
}

void TAppFonts::ResetToDefaults()
{
    if (!Prefs)
        return;
    Prefs->SetUserFontName(DefaultFontName());
    Prefs->SetUserFontSize(kDefaultListSize);
}

void TAppFonts::ResetFont(QString& pFontName, int& pFontSize)
{
    pFontName = DefaultFontName();
    pFontSize = kDefaultListSize;
}

void TAppFonts::ResetFontSize()
{
    SetUserFontSize(kDefaultListSize);
}

void TAppFonts::IncreaseFontSize()
{
    SetUserFontSize(UserFontSize() + 1);
}

void TAppFonts::DecreaseFontSize()
{
    const int size = UserFontSize();
    if (size > 0)
        SetUserFontSize(size - 1);
}

void TAppFonts::SetFont(QFont& pFont, bool pMaintainSize, int pSizeOffset)
{
    pFont.setFamily(UserFontName());
    if (!pMaintainSize)
        pFont.setPointSize(8 + pSizeOffset);
}

void TAppFonts::getFontValues(QString& pFontName, int& pFontSize)
{
    pFontName = UserFontName();
    pFontSize = UserFontSize();
}

void TAppFonts::SetFonts(QWidget* pForm)
{
    if (!pForm)
        return;
    if (UserFontSize() < 0)
        ResetToDefaults();
    const QString face = UserFontName();
    SetFace(pForm, face);
    ApplyFontToControls(pForm, face, UserFontSize());
}

void TAppFonts::ApplyFontToControls(QWidget* container, const QString& face, int listSize)
{
    for (QObject* child : container->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isWindow())
            continue;
        // A size of 0 is no point size a font can take; the list keeps its own.
        if (qobject_cast<QAbstractItemView*>(control) && IsMainList(control) && listSize > 0) {
            QFont font = control->font();
            font.setFamily(face);
            font.setPointSize(listSize);
            control->setFont(font);
            // Under a look's style sheet the header's sections are styled and
            // no longer take the list's font: it is given the size itself.
            if (auto* tree = qobject_cast<QTreeView*>(control))
                tree->header()->setFont(font);
            else if (auto* table = qobject_cast<QTableView*>(control)) {
                table->horizontalHeader()->setFont(font);
                table->verticalHeader()->setFont(font);
            }
        } else if (control->testAttribute(Qt::WA_SetFont)) {
            SetFace(control, face);
        }
        // A control without a font of its own takes the face from its parent,
        // and below a main list (its header, its scroll bars) the list's size
        // too: set here, it would keep the size of the moment for good.
        if (!control->children().isEmpty()) {
            ApplyFontToControls(control, face, listSize);
            control->update();
        }
    }
}
