#include "core/models/prompt_piece.h"

PromptPiece PromptPiece::fromJson(const Json& object)
{
    PromptPiece p;
    const Json* slot = json::present(object, "slotId");
    p.slotId = slot ? json::toText(*slot) : QStringLiteral("A");

    const Json* id = json::present(object, "id");
    p.id = id ? json::toText(*id) : QStringLiteral("id_") + Clock::microsText();
    if (!p.id.startsWith(QLatin1String("item_")))
        p.id = QStringLiteral("item_") + p.slotId + QLatin1Char('_') + p.id;

    const Json* name = json::present(object, "name");
    if (!name)
        name = json::present(object, "l");
    p.name = name ? json::toText(*name) : QStringLiteral("無題");

    const Json* spell = json::present(object, "spell");
    if (!spell)
        spell = json::present(object, "content");
    if (!spell)
        spell = json::present(object, "v");
    p.spell = spell ? json::toText(*spell) : QString();

    const Json* color = json::present(object, "colorValue");
    if (!color)
        color = json::present(object, "color");
    p.colorValue = (color && json::isInteger(*color)) ? quint32(json::toInteger(*color)) : kDefaultColor;

    const Json* locked = json::present(object, "isLocked");
    if (!locked)
        locked = json::present(object, "locked");
    if (locked) {
        if (!locked->is_boolean())
            throw PieceFormatError("the lock flag is not a boolean");
        p.isLocked = locked->get<bool>();
    }

    if (const Json* order = json::present(object, "sortOrder")) {
        if (!json::isInteger(*order))
            throw PieceFormatError("\"sortOrder\" is not an integer");
        p.sortOrder = json::toInteger(*order);
    }

    std::optional<Clock::LocalTime> created;
    if (const Json* at = json::present(object, "createdAt"))
        created = Clock::LocalTime::parseIso(json::toText(*at));
    p.createdAt = created ? *created : Clock::LocalTime::now();
    return p;
}

Json PromptPiece::toJson() const
{
    const std::string n = name.toStdString();
    const std::string s = spell.toStdString();
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["name"] = n;
    j["l"] = n;
    j["spell"] = s;
    j["v"] = s;
    j["content"] = s;
    j["colorValue"] = colorValue;
    j["isLocked"] = isLocked;
    j["sortOrder"] = sortOrder;
    j["slotId"] = slotId.toStdString();
    j["createdAt"] = createdAt.toIso().toStdString();
    return j;
}

QString PromptPiece::toJsonText() const
{
    std::string quotedName;
    json::appendQuoted(quotedName, name);
    std::string quotedSpell;
    json::appendQuoted(quotedSpell, spell);
    std::string out;
    out.reserve(160 + 2 * quotedName.size() + 3 * quotedSpell.size() + size_t(id.size() + slotId.size()));
    out.append("{\"id\":");
    json::appendQuoted(out, id);
    out.append(",\"name\":").append(quotedName);
    out.append(",\"l\":").append(quotedName);
    out.append(",\"spell\":").append(quotedSpell);
    out.append(",\"v\":").append(quotedSpell);
    out.append(",\"content\":").append(quotedSpell);
    out.append(",\"colorValue\":").append(std::to_string(colorValue));
    out.append(isLocked ? ",\"isLocked\":true" : ",\"isLocked\":false");
    out.append(",\"sortOrder\":").append(std::to_string(sortOrder));
    out.append(",\"slotId\":");
    json::appendQuoted(out, slotId);
    out.append(",\"createdAt\":");
    json::appendQuoted(out, createdAt.toIso());
    out.push_back('}');
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

PromptPiece PromptPiece::copyWith(bool locked) const
{
    PromptPiece copy = *this;
    copy.isLocked = locked;
    return copy;
}
