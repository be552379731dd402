#pragma once

#include "core/models/json.h"

#include <QString>

class StorageService;

// Scale fixtures written straight into a store under cartridge A.
namespace fixtures {

constexpr int kCategories = 50;
constexpr int kItemsInAll = 10000;
// The first category alone holds this many, so that opening it shows 10,000 items.
constexpr int kBigCategoryItems = 10000;
// By default the other 49 categories share another 10,000 items between them, so the library is
// twice the size asked for; with 0 it holds exactly 10,000 items in all.
constexpr int kOtherItems = kItemsInAll;
// The library at the scale of imported tag lists: 100,000 items, 50,000 of them in the first category.
constexpr int kScaleItems = 100000;
constexpr int kScaleBigCategoryItems = 50000;
constexpr int kScaleOtherItems = kScaleItems - kScaleBigCategoryItems;
constexpr int kFolders = 200;
constexpr int kWorks = 5000;
constexpr int kCanvasPieces = 1000;
constexpr int kWorkParts = 50;

// The other 49 categories share `otherItems` as evenly as it goes, so that the total is exact.
Json library(int otherItems = kOtherItems, int bigItems = kBigCategoryItems);
Json workFolders();
// A work of kWorkParts comma-separated parts, half of them absent from the library.
Json bigWork();
QStringList canvasTexts(int count = kCanvasPieces);
// The 1,000-piece canvas in its stored form, as the canvas controller writes it.
const QByteArray& canvasText();

// Writes the library, the works and a canvas of kCanvasPieces pieces for cartridge A.
void writeAll(StorageService& storage, int otherItems = kOtherItems, int bigItems = kBigCategoryItems);
// The 100,000-item library (kScaleBigCategoryItems in the first category).
inline void writeScale(StorageService& storage)
{
    writeAll(storage, kScaleOtherItems, kScaleBigCategoryItems);
}

} // namespace fixtures
