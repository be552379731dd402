#pragma once

#include "core/models/story_step.h"

#include <map>
#include <vector>

// The tutorial scenario: four chapters of dialogue steps. Created once on first use; read-only.
class ScenarioMaster final {
public:
    static const std::map<int, std::vector<StoryStep>>& chapters();
    // The chapter's steps in order, or an empty list for a chapter that does not exist.
    static const std::vector<StoryStep>& getSteps(int chapter);
};
