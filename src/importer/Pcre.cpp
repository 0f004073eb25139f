#include "importer/Pcre.h"

namespace importer {

Regex::Regex(std::string_view pattern, uint32_t matchLimit, uint32_t options)
    : matchLimit_(matchLimit), limitInForce_(matchLimit) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_UTF | options, &error, &errorOffset, nullptr));
    if (!code_) return;
    jitted_ = pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE) == 0;
    uint32_t captures = 0;
    pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    groupCount_ = static_cast<int>(captures);
    data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    context_.reset(pcre2_match_context_create(nullptr));
    if (!data_ || !context_) {
        code_.reset();
        return;
    }
    pcre2_set_match_limit(context_.get(), matchLimit);
    if (jitted_) {
        stack_.reset(pcre2_jit_stack_create(64 * 1024, 1024 * 1024, nullptr));
        if (stack_) pcre2_jit_stack_assign(context_.get(), nullptr, stack_.get());
    }
}

Regex::Result Regex::find(std::string_view subject, size_t offset, std::vector<Group>& groups,
                          bool checked, uint32_t matchLimit) {
    groups.assign(static_cast<size_t>(groupCount_) + 1, Group{});
    if (!code_ || offset > subject.size()) return Result::Failed;
    const uint32_t limit = matchLimit != 0 ? matchLimit : matchLimit_;
    if (limit != limitInForce_) {
        pcre2_set_match_limit(context_.get(), limit);
        limitInForce_ = limit;
    }
    const int rc =
        pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                    offset, checked ? 0 : PCRE2_NO_UTF_CHECK, data_.get(), context_.get());
    if (rc == PCRE2_ERROR_NOMATCH) return Result::NoMatch;
    if (rc < 0) return Result::Failed;  // match, depth or heap limit, JIT stack, bad UTF-8
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_.get());
    const uint32_t pairs = pcre2_get_ovector_count(data_.get());
    for (uint32_t i = 0; i < pairs && i < groups.size(); ++i) {
        if (ov[2 * i] == PCRE2_UNSET) continue;
        groups[i] = {ov[2 * i], ov[2 * i + 1], true};
    }
    return Result::Found;
}

}  // namespace importer
