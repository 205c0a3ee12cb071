#pragma once
// One font face for the whole program and a separate point size for the
// main lists, kept in the settings "User Font Name" and "User Font Size"
// (a negative size: not chosen yet). Text outside the main lists keeps its
// designed size; only the face changes.
#include <QString>

class QFont;
class QWidget;

class TAppFonts {
public:
    TAppFonts() = delete;

    static constexpr int kDefaultListSize = 10;

    // Applies the face to a window and every control on it, and the list
    // size to the main lists ("tlMain", "tvMain") unless they lie on the
    // filter editor. The first call after installation resets the settings.
    static void SetFonts(QWidget* pForm);
    static void ResetToDefaults();
    // The default face and size, without changing any setting.
    static void ResetFont(QString& pFontName, int& pFontSize);
    static void ResetFontSize();
    static void IncreaseFontSize();
    // Never below 0.
    static void DecreaseFontSize();
    // The face of the settings; the size 8 + pSizeOffset unless pMaintainSize.
    static void SetFont(QFont& pFont, bool pMaintainSize, int pSizeOffset);
    static void getFontValues(QString& pFontName, int& pFontSize);

    // The system's general font face.
    static QString DefaultFontName();

private:
    static void ApplyFontToControls(QWidget* container, const QString& face, int listSize);
};
