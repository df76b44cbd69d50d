// CPF and CNPJ as typed into the document-number edit: the check-digit rules against a
// reference written the way the tax authority states them.
#include "FuzzSupport.h"

#include "components/vdDBEdit.h"

#include <vector>

namespace {

// Each check digit: 11 minus the weighted sum modulo 11, 0 when that is 10 or 11.
bool reference(const QString& text, const QString& separators, const std::vector<int>& weights1) {
    std::vector<int> d;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            d.push_back(c.unicode() - u'0');
        else if (c != u' ' && !separators.contains(c))
            return false;
    }
    if (d.empty()) return true;
    const size_t n = weights1.size() + 2;
    if (d.size() != n) return false;
    auto check = [&](size_t count, int firstWeight) {
        // Weights fall from firstWeight; the CNPJ's run 5..2 then 9..2 (6..2, 9..2 for the second).
        int sum = 0;
        int w = firstWeight;
        for (size_t i = 0; i < count; ++i) {
            sum += d[i] * w;
            w = (w == 2 && n == 14) ? 9 : w - 1;
        }
        const int r = 11 - sum % 11;
        return r >= 10 ? 0 : r;
    };
    const int first = n == 11 ? 10 : 5;
    const int second = n == 11 ? 11 : 6;
    return d[n - 2] == check(n - 2, first) && d[n - 1] == check(n - 1, second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::utf8(data, size);
    using components::TvdDBEditOptions;
    const bool cpf = TvdDBEditOptions::ValidaCPF(text);
    FUZZ_CHECK(cpf == reference(text, QStringLiteral("-."), std::vector<int>(9)), text);
    const bool cnpj = TvdDBEditOptions::ValidaCNPJ(text);
    FUZZ_CHECK(cnpj == reference(text, QStringLiteral("-./"), std::vector<int>(12)), text);
    return 0;
}
