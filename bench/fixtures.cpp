/*
 * Builds the benchmark data as JSON: a library of kCategories categories, folders of works, one
 * long work and a canvas of pieces. writeAll writes it all for cartridge A, with the library and
 * works as JSON text and the canvas through setStringListText. canvasText caches the stored canvas
 * so that benches can restore it cheaply and often.
 */
#include "fixtures.h"

#include "core/models/prompt_piece.h"
#include "core/services/storage_service.h"

namespace fixtures {

namespace {

std::string spellOf(int category, int item)
{
    return "spell " + std::to_string(category) + "-" + std::to_string(item) + ", detailed lighting";
}

} // namespace

Json library(int otherItems, int bigItems)
{
    // Category 0 holds `bigItems`; the other 49 share `otherItems` between them.
    Json categories = Json::array();
    // Category 0 takes bigItems alone, and categories 1 to 49 split otherItems. With 10,000 that
    // is 204 each with remainder 4, so categories 1 to 4 hold 205. That gives 4×205 + 45×204 =
    // 10,000 exactly.
    const int rest = otherItems / (kCategories - 1);
    const int remainder = otherItems % (kCategories - 1);
    for (int c = 0; c < kCategories; ++c) {
        Json items = Json::array();
        const int count = c == 0 ? bigItems : rest + (c <= remainder ? 1 : 0);
        for (int i = 0; i < count; ++i)
            items.push_back(Json{{"l", "素材 " + std::to_string(c) + "-" + std::to_string(i)}, {"v", spellOf(c, i)}});
        categories.push_back(Json{{"id", "bench_cat_" + std::to_string(c)},
                                  {"name", "カテゴリ " + std::to_string(c)},
                                  {"color", 0xFF3F51B5u + unsigned(c)},
                                  {"items", std::move(items)}});
    }
    return categories;
}

Json workFolders()
{
    Json folders = Json::array();
    // 5000 / 200 gives 25 works per folder; any remainder of the division would be dropped.
    const int perFolder = kWorks / kFolders;
    for (int f = 0; f < kFolders; ++f) {
        Json items = Json::array();
        for (int w = 0; w < perFolder; ++w) {
            const std::string spell = "work " + std::to_string(f) + "-" + std::to_string(w) + ", " + spellOf(1, w);
            items.push_back(
                Json{{"name", "作品 " + std::to_string(w)}, {"l", "作品 " + std::to_string(w)}, {"v", spell}});
        }
        folders.push_back(Json{{"name", "フォルダ " + std::to_string(1000 + f)}, {"items", std::move(items)}});
    }
    return folders;
}

Json bigWork()
{
    std::string spell;
    for (int i = 0; i < kWorkParts; ++i) {
        if (i)
            spell += ", ";
        // Even parts take the "spell 2-…" form and odd parts an "unknown part" text.
        spell += i % 2 ? "unknown part " + std::to_string(i) : "spell 2-" + std::to_string(i);
    }
    return Json{{"l", "大作"}, {"v", spell}};
}

QStringList canvasTexts(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        // The time adds i, so each piece's time differs from the others.
        PromptPiece piece{QStringLiteral("bench_%1").arg(i),
                          QStringLiteral("ピース %1").arg(i),
                          QStringLiteral("canvas spell %1").arg(i),
                          0xFF2196F3u,
                          false,
                          0,
                          QStringLiteral("A"),
                          Clock::LocalTime{1765700000000000 + i}};
        texts.append(json::dumpQ(piece.toJson()));
    }
    return texts;
}

const QByteArray& canvasText()
{
    // Built on the first call with the default kCanvasPieces and kept for the life of the process,
    // so every later reload reuses the same bytes.
    static const QByteArray text = json::dumpStrings(canvasTexts());
    return text;
}

void writeAll(StorageService& storage, int otherItems, int bigItems)
{
    // The five writes share one transaction, which lasts until the function returns.
    StorageService::Transaction tx(storage);
    storage.setBool(QStringLiteral("use_default_A"), false);
    storage.setInt(QStringLiteral("A_schema_version"), 2);
    storage.setString(QStringLiteral("A_material_data"), json::dumpQ(library(otherItems, bigItems)));
    storage.setString(QStringLiteral("A_atelier_works_data"), json::dumpQ(workFolders()));
    storage.setStringListText(QStringLiteral("A_current_canvas"), canvasText());
}

} // namespace fixtures
