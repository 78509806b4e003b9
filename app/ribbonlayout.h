#pragma once

#include <QString>
#include <vector>

// The ribbon as data: pages in index order, their toolbars, and every button with its handler.
struct RibbonPageEntry {
    const char* name;
    const char* caption;
    const char* innerName = nullptr; // a content holder inside the page
    const char* innerCaption = nullptr;
};

struct RibbonToolBarEntry {
    int page;
    const char* name;
    const char* caption;
};

struct RibbonButtonEntry {
    const char* toolbar;
    const char* name;
    const char* caption;
    const char* handler;
    const char* icon;       // a theme icon name, or "family:<letters>" for a drawn declaration sheet
    const char* accessible; // for buttons without caption text
    bool extended = false;  // shown only with the program's extended features
};

const std::vector<RibbonPageEntry>& ribbonPages();
const std::vector<RibbonToolBarEntry>& ribbonToolBars();
const std::vector<RibbonButtonEntry>& ribbonButtons();
