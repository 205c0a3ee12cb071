#pragma once
// Language texts of the comic model: a key with the program's English
// fallback, read from the comic module's texts, then the shared table.
#include <QString>

struct TComicText {
    const char* key;
    const char* english;
};

// The comic module's text of the key, else the shared table's, else the
// English fallback.
QString ComicLangText(const TComicText& text);
QString ComicLangText(const char* key, const char* english);

// The default genres and formats, in the order they are added.
inline constexpr TComicText kComicGenreTexts[] = {
    {"strkComic_Genre_Thriller", "Thriller"}, {"strkComic_Genre_ScienceFiction", "Science Fiction"},
    {"strkComic_Genre_Comedy", "Comedy"},     {"strkComic_Genre_War", "War"},
    {"strkComic_Genre_Crime", "Crime"},       {"strkComic_Genre_Adventure", "Adventure"},
    {"strkComic_Genre_Fantasy", "Fantasy"},   {"strkComic_Genre_Horror", "Horror"},
};

inline constexpr TComicText kComicFormatTexts[] = {
    {"strkComic_Format_Comic", "Comic"},
    {"strkComic_Format_Digest", "Digest"},
    {"strkComic_Format_GraphicNovel", "Graphic Novel"},
    {"strkComic_Format_Hardcover", "Hardcover"},
    {"strkComic_Format_Magazine", "Magazine"},
    {"strkComic_Format_PrestigeSquarebound", "Prestige / Squarebound"},
    {"strkComic_Format_TabloidTreasury", "Tabloid / Treasury"},
    {"strkComic_Format_Paperback", "Paperback"},
    {"strkComic_Format_Album", "Album"},
};
