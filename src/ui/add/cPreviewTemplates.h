#pragma once
// The add screen's preview templates: the "preview" template of the
// program's template folder and its looks (light and dark), the current
// choice kept in the settings. Until the full template list serves the
// screen, this is the list its menu shows.
#include "model/cTemplate.h"

#include <QString>
#include <memory>
#include <vector>

class TPreviewTemplateList {
public:
    // The program's list, loaded on first use.
    static TPreviewTemplateList& Instance();

    // Loads from a template folder (ends with "/").
    void Init(const QString& folder);
    const TTemplate* PreviewTemplate() const { return mTemplate.get(); }
    const TStyleSheetItem* PreviewCSS() const;
    int CurrentCSS() const { return mCurrentCSS; }
    const std::vector<std::unique_ptr<TStyleSheetItem>>& Looks() const { return mLooks; }
    // Template index (only 0) and look index; outside the list: ignored.
    void SwitchPreviewTemplate(int templateIndex, int cssIndex);

private:
    std::unique_ptr<TTemplate> mTemplate;
    std::vector<std::unique_ptr<TStyleSheetItem>> mLooks;
    int mCurrentCSS = 0;
};
