/*
 * Supplies the comic field that serves as the series letter.
 */
#include "ui/main/cComicMainViews.h"

#include "comic/ComicFieldIDs.h"

int TComicMainViews::SeriesLetterFieldID() const
{
    return ComicFieldID::dfDynSerieLetter;
}
