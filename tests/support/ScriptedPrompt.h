// tests/support/ScriptedPrompt.h — a value prompt that answers from a list and records what it
// was shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/ValueEntry.h"

namespace qor::test {

// Each request takes the next answer: a text to confirm, or nullopt to cancel. Once the answers
// are used up every request is cancelled, so a loop that would not end fails its test instead.
struct ScriptedPrompt final : ValuePrompt {
    struct Shown {
        std::string title;
        std::string text;
        std::string prompt;
        std::string message;
    };
    std::vector<std::optional<std::string>> answers;
    std::vector<Shown> shown;

    explicit ScriptedPrompt(std::vector<std::optional<std::string>> scripted = {})
        : answers(std::move(scripted)) {
        previous = SetValuePrompt(this);
    }
    ~ScriptedPrompt() override { SetValuePrompt(previous); }
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    bool Ask(const ValueRequest& request, std::string& text) override {
        shown.push_back({request.title, text, request.prompt, request.message});
        if (next >= answers.size() || !answers[next]) {
            ++next;
            return false;
        }
        text = *answers[next++];
        return true;
    }

private:
    std::size_t next = 0;
    ValuePrompt* previous = nullptr;
};

}  // namespace qor::test
