#pragma once

#include <QString>

// The settings window's fields as the relay reads them, afresh every time it
// needs one: changes count from the next use, saved or not.
class LiveSettings {
public:
    virtual ~LiveSettings() = default;

    // Text of destination box 1 to 5: 1 is the bill ("Impressora Fechar
    // Cupom"), 2 to 5 the kitchen boxes "Impressora B Cozinha (1)" to "(4)".
    virtual QString destinationText(int box) const = 0;
    // Text of the feed field "Linhas após impressao".
    virtual QString feedLinesText() const = 0;
    // Port path of kitchen slot 0 to 4 ("Imp 0" to "Imp 4").
    virtual QString portPath(int slot) const = 0;
};
