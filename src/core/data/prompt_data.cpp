/*
 * Builds the built-in initial works on the first call and hands out a reference to that single
 * object.
 */
#include "core/data/prompt_data.h"

const Json& desktopInitialData()
{
    // The lambda runs only on the first call. The LoRA folder starts as an empty array, so its key
    // exists with no works in it.
    static const Json data = [] {
        Json d = Json::object();
        d["Positive (Style/Quality)"] = Json::array({Json{{"name", "High-End Masterpiece"},
                                                          {"content", "masterpiece, best quality, ultra-detailed"},
                                                          {"memo", "詰め合わせ"}}});
        d["Negative (Protect)"] = Json::array(
            {Json{{"name", "Universal Negative"}, {"content", "lowres, bad anatomy"}, {"memo", "強力ネガティブ"}}});
        d["LoRA"] = Json::array();
        return d;
    }();
    return data;
}
