/*
 * Supplies the words that the inherited scan colours as keywords, and one shared object to run
 * that scan. The scan itself is in the base classes: it asks for the keyword list through the
 * virtual createKeywords, and the base keeps the answer for later scans.
 */
#include "ui/preferences/custom_integrations/JavaScriptLanguage.h"

const JavaScriptLanguage& JavaScriptLanguage::shared()
{
    // Built on the first call and kept, so the keyword list cached inside it is made once for all
    // callers.
    static const JavaScriptLanguage instance;
    return instance;
}

QStringList JavaScriptLanguage::createKeywords() const
{
    // The scan compares whole words with case, so "function" is coloured but "functions" and
    // "Function" are not. The order of the entries has no effect.
    return { QStringLiteral("abstract"), QStringLiteral("async"), QStringLiteral("boolean"), QStringLiteral("break"),
        QStringLiteral("byte"), QStringLiteral("case"), QStringLiteral("catch"), QStringLiteral("char"), QStringLiteral("class"),
        QStringLiteral("const"), QStringLiteral("continue"), QStringLiteral("debugger"), QStringLiteral("default"),
        QStringLiteral("delete"), QStringLiteral("do"), QStringLiteral("double"), QStringLiteral("else"), QStringLiteral("enum"),
        QStringLiteral("export"), QStringLiteral("extends"), QStringLiteral("false"), QStringLiteral("final"),
        QStringLiteral("finally"), QStringLiteral("float"), QStringLiteral("for"), QStringLiteral("function"),
        QStringLiteral("goto"), QStringLiteral("if"), QStringLiteral("implements"), QStringLiteral("import"),
        QStringLiteral("in"), QStringLiteral("instanceof"), QStringLiteral("int"), QStringLiteral("interface"),
        QStringLiteral("long"), QStringLiteral("native"), QStringLiteral("new"), QStringLiteral("null"),
        QStringLiteral("package"), QStringLiteral("private"), QStringLiteral("protected"), QStringLiteral("public"),
        QStringLiteral("return"), QStringLiteral("short"), QStringLiteral("static"), QStringLiteral("super"),
        QStringLiteral("switch"), QStringLiteral("synchronized"), QStringLiteral("this"), QStringLiteral("throw"),
        QStringLiteral("throws"), QStringLiteral("transient"), QStringLiteral("true"), QStringLiteral("try"),
        QStringLiteral("typeof"), QStringLiteral("var"), QStringLiteral("void"), QStringLiteral("volatile"),
        QStringLiteral("while"), QStringLiteral("with") };
}
