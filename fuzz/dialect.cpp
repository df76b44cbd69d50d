// Statements as the module writes them, expanded for each engine: escapes ({NEXTVAL x},
// {TABLE ...}, {BEGIN}..{END}, ...), package calls renamed by the stand-in's conventions, and
// :name parameters turned into the engine's placeholders.
#include "FuzzSupport.h"

#include "database/StandIn.h"
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"

using namespace platform::db;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte says whether the stand-in's routine names are in force.
    const bool conventions = data[0] & 1;
    if (conventions)
        database::installDialectConventions();
    else
        database::uninstallDialectConventions();
    const QString sql = fuzz::utf8(data + 1, size - 1);

    for (const Engine engine : {Engine::Oracle, Engine::SQLite, Engine::PostgreSQL}) {
        const Dialect dialect(engine);
        QString expanded;
        try {
            expanded = dialect.expand(sql);
        } catch (const DatabaseError&) {
            continue; // a malformed escape is refused with a message, never half expanded
        }
        // Without escapes the text is the statement itself, unless a package call is renamed.
        if (!sql.contains(u'{') && (engine == Engine::Oracle || !conventions))
            FUZZ_CHECK(expanded == sql, sql + u'\n' + expanded);

        const ParsedSql parsed = parseParameters(expanded, dialect);
        for (const QString& name : parsed.params) {
            FUZZ_CHECK(!name.isEmpty() && name == name.toUpper(), expanded + u'\n' + name);
            FUZZ_CHECK(parsed.params.count(name) == 1, expanded + u'\n' + name);
        }
        if (dialect.settings().numberedPlaceholders) {
            // Every parameter became a placeholder: none is left for the engine to misread.
            const QStringList left = parameterNames(parsed.text);
            FUZZ_CHECK(left.isEmpty(), expanded + u'\n' + parsed.text);
        } else {
            FUZZ_CHECK(parsed.text == expanded, expanded + u'\n' + parsed.text);
        }
        FUZZ_CHECK(parameterNames(expanded) == parsed.params, expanded);
    }
    return 0;
}
