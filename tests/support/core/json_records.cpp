/*
 * Turns JSON text into values for tests and back again, failing the current test on text that does
 * not parse.
 */
#include "support/core/json_records.h"

#include <QTest>

Json record(const char* text)
{
    return record(QString::fromUtf8(text));
}

Json record(const QString& text)
{
    if (auto parsed = json::parse(text))
        return *parsed;
    QTest::qFail(qPrintable(QStringLiteral("not a JSON text: ") + text), __FILE__, __LINE__);
    return Json();
}

QString dumpList(const std::vector<Json>& list)
{
    Json array = Json::array();
    for (const Json& e : list)
        array.push_back(e);
    return json::dumpQ(array);
}

QStringList valuesOf(const Json& array, const char* member)
{
    QStringList out;
    for (const Json& e : array)
        out.push_back(json::toText(e.value(member, Json(""))));
    return out;
}

QStringList namesOf(const std::vector<Json>& list)
{
    // The vector is wrapped as one Json array so that valuesOf can read its names.
    return valuesOf(Json(list), "name");
}
