#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string_view>
#include <vector>

namespace importer {

// A PCRE2 expression compiled with JIT in UTF mode, run on UTF-8 text. Every search is bounded
// by a match limit, and running into it is reported as a failure, never as "no match": on a
// hostile page a lazy expression would otherwise take time that grows with the square of the
// page, or a search that gave up would pass for the end of the items.
class Regex {
public:
    struct Group {
        size_t begin = 0;
        size_t end = 0;
        bool matched = false;
        std::string_view in(std::string_view subject) const {
            return matched ? subject.substr(begin, end - begin) : std::string_view();
        }
    };
    enum class Result { Found, NoMatch, Failed };

    // Enough for a real shop page many times over; see bench_import for what it costs.
    static constexpr uint32_t kDefaultMatchLimit = 5'000'000;

    // `options` are PCRE2 compile options besides UTF (PCRE2_ANCHORED, say).
    explicit Regex(std::string_view pattern, uint32_t matchLimit = kDefaultMatchLimit,
                   uint32_t options = 0);
    bool ok() const { return code_ != nullptr; }
    bool jitted() const { return jitted_; }
    int groupCount() const { return groupCount_; }

    // The first match at or after byte `offset`; groups[0] is the whole match. `subject` must
    // be valid UTF-8 when `checked` is false. `matchLimit`, when not 0, bounds this search
    // instead of the limit the expression was made with.
    Result find(std::string_view subject, size_t offset, std::vector<Group>& groups,
                bool checked = true, uint32_t matchLimit = 0);

private:
    struct CodeFree {
        void operator()(pcre2_code* p) const { pcre2_code_free(p); }
    };
    struct DataFree {
        void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
    };
    struct ContextFree {
        void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
    };
    struct StackFree {
        void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
    };
    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_data, DataFree> data_;
    std::unique_ptr<pcre2_match_context, ContextFree> context_;
    std::unique_ptr<pcre2_jit_stack, StackFree> stack_;
    bool jitted_ = false;
    int groupCount_ = 0;
    uint32_t matchLimit_ = kDefaultMatchLimit;
    uint32_t limitInForce_ = kDefaultMatchLimit;
};

}  // namespace importer
