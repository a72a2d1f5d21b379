// The script that waits for a page's own report of its first painted view (the performance
// mark "ln:primeira-visao") and answers its time in milliseconds since 1970: what the shell
// probe and the start benchmark's bare window both read, so that both sides are timed to
// the same event by the same kind of observer.
#pragma once

namespace lirno::teste {

inline constexpr const char* kScriptPrimeiraVisao =
    "return await new Promise((resolver) => {"
    "  new PerformanceObserver((lista, o) => {"
    "    for (const m of lista.getEntries()) {"
    "      if (m.name !== 'ln:primeira-visao') continue;"
    "      o.disconnect();"
    "      resolver(Math.round(performance.timeOrigin + m.startTime));"
    "    }"
    "  }).observe({type: 'mark', buffered: true});"
    "});";

}  // namespace lirno::teste
