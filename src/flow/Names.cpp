#include "flow/Names.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "state/Cp850.h"
#include "state/GameState.h"
#include "state/Random.h"

namespace korvalis {

// Who the computer participants are and where they live. Four homes are
// shared: two knights in the same tin castle, two nobles in one vinegar
// castle, two orbiters on one orbit, and a farmer who owns the field the
// saucer landed in.
constexpr OpponentName opponentNameTable[100] = {
    {"Kpt. Rostbart"_cp, "Rostlaube"_cp},
    {"Prof. Zwiebel"_cp, "Tränenlabor"_cp},
    {"Graf Gurkenglas"_cp, "Schloss Essigtal"_cp},
    {"Tante Tüdel"_cp, "Kaffeeklatsch"_cp},
    {"Onkel Fritzi"_cp, "Schrebergarten"_cp},
    {"Ritter Blechbein"_cp, "Burg Blechdose"_cp},
    {"Feldwebel Pieps"_cp, "Exerzierplatz"_cp},
    {"Baron Bratwurst"_cp, "Senfland"_cp},
    {"Kaiser Knödel"_cp, "Klößreich"_cp},
    {"Frau Dr. Quark"_cp, "Milchstraße 7"_cp},
    {"Kommissar Kümmel"_cp, "Gewürzregal"_cp},
    {"Astro-Anton"_cp, "Mondkalb"_cp},
    {"Zwerg Zacharias"_cp, "Zipfelberg"_cp},
    {"Mutti Meteor"_cp, "Kometenkaff"_cp},
    {"Herr Schnabel"_cp, "Vogelnest"_cp},
    {"Die Wurstfee"_cp, "Metzgerei Sirius"_cp},
    {"Opa Orbit"_cp, "Altersheim Alpha"_cp},
    {"Sir Schnarchalot"_cp, "Federbettnebel"_cp},
    {"Hexe Warzenwanda"_cp, "Besenkammer"_cp},
    {"Rudi Rakete"_cp, "Startrampe 3"_cp},
    {"Kpt. Kartoffel"_cp, "Kartoffelacker"_cp},
    {"Doktor Dübel"_cp, "Baumarkt Beta"_cp},
    {"Gräfin Glitzer"_cp, "Diskokugel"_cp},
    {"Prinz Pumpernick"_cp, "Brotkrumen"_cp},
    {"Mechaniker Mo"_cp, "Ölwechselwelt"_cp},
    {"Lord Lakritz"_cp, "Lakritzmond"_cp},
    {"Admiral Apfelmus"_cp, "Kompottnebel"_cp},
    {"General Gummibär"_cp, "Fruchtgummistern"_cp},
    {"Heinz Hyperraum"_cp, "Warpzone Wanne"_cp},
    {"Bernd Bruchpilot"_cp, "Absturzkrater"_cp},
    {"Frieda Funkloch"_cp, "Nirgendwo"_cp},
    {"Kalle Komet"_cp, "Schweifstern"_cp},
    {"Manni Meteorit"_cp, "Einschlagloch"_cp},
    {"Uschi Ufo"_cp, "Kornkreis"_cp},
    {"Herbert Hohlkopf"_cp, "Vakuumia"_cp},
    {"Eilige Erna"_cp, "Schneckenpost"_cp},
    {"Baron Bierbauch"_cp, "Hopfenplanet"_cp},
    {"Hans Hamster"_cp, "Laufradwelt"_cp},
    {"Olga Oktopus"_cp, "Tintenmeer"_cp},
    {"Der Wattwurm"_cp, "Nordseeschlick"_cp},
    {"Sepp Sternhagel"_cp, "Almhütte Orion"_cp},
    {"Rosi Rüssel"_cp, "Elefantenwiese"_cp},
    {"Kuno Kürbis"_cp, "Gemüsebeet"_cp},
    {"Bodo Bohrer"_cp, "Tiefbohrloch"_cp},
    {"Fürst Flausch"_cp, "Wollknäuel"_cp},
    {"Dr. Dampfnudel"_cp, "Hefeteig Prime"_cp},
    {"Mr. Mikrowelle"_cp, "Küchenzeile"_cp},
    {"Ingrid Igel"_cp, "Laubhaufen"_cp},
    {"Waltraud Warp"_cp, "Überlichtgasse"_cp},
    {"Egon Eierkopf"_cp, "Hühnerstall"_cp},
    {"Tüftel-Theo"_cp, "Bastelkeller"_cp},
    {"Madame Makrone"_cp, "Zuckerbäckerei"_cp},
    {"Ritter Kunibald"_cp, "Burg Blechdose"_cp},
    {"Quasselstrippe"_cp, "Telefonzelle"_cp},
    {"Sheriff Semmel"_cp, "Brötchenranch"_cp},
    {"Kaiserin Kiwi"_cp, "Obstsalat"_cp},
    {"Paule Pulsar"_cp, "Neutronenkneipe"_cp},
    {"Gerda Gravitas"_cp, "Schwarzes Loch"_cp},
    {"Klaus Klabauter"_cp, "Geisterschiff"_cp},
    {"Nebel-Norbert"_cp, "Dunstkreis"_cp},
    {"Tobi Teleskop"_cp, "Sternwarte Süd"_cp},
    {"Fräulein Fusion"_cp, "Reaktorkern"_cp},
    {"Bruno Bumerang"_cp, "Wiederkehr"_cp},
    {"Lilo Lichtjahr"_cp, "Fernweh"_cp},
    {"Horst Hydrant"_cp, "Feuerwache 9"_cp},
    {"Agent Strudel"_cp, "Tarnkonditorei"_cp},
    {"Chip-Charlotte"_cp, "Platinenstadt"_cp},
    {"Herr Mumpitz"_cp, "Quatschhausen"_cp},
    {"Oberst Omelett"_cp, "Pfannenplanet"_cp},
    {"Fritz Fettnapf"_cp, "Fettnäpfchen"_cp},
    {"Lümmel Lutz"_cp, "Pausenhof"_cp},
    {"Wilma Wirbelwind"_cp, "Orkanien"_cp},
    {"Küster Klingel"_cp, "Glockenturm"_cp},
    {"Hugo Hängematte"_cp, "Faulenzia"_cp},
    {"Zacki Zeitreise"_cp, "Vorgestern"_cp},
    {"Ottokar Ochse"_cp, "Kuhweide"_cp},
    {"Sockenmonster"_cp, "Waschtrommel"_cp},
    {"König Kleckerle"_cp, "Kleckerburg"_cp},
    {"Gustav Gasriese"_cp, "Blähwolke"_cp},
    {"Polly Plutonium"_cp, "Zwergplanet"_cp},
    {"Gunter Gurke"_cp, "Gewächshaus"_cp},
    {"Tante Tentakel"_cp, "Schleimgrube"_cp},
    {"Erich Eiszeit"_cp, "Gletscherspalt"_cp},
    {"Benno Banane"_cp, "Affenfelsen"_cp},
    {"Klopsi Klops"_cp, "Frikadellien"_cp},
    {"Lady Dauerwelle"_cp, "Frisörsalon"_cp},
    {"Meister Poltrig"_cp, "Werkstatt 12"_cp},
    {"Kuddel Kompass"_cp, "Irrfahrt"_cp},
    {"Baron Blaublut"_cp, "Schloss Essigtal"_cp},
    {"Hilde Honigtopf"_cp, "Bienenstock"_cp},
    {"Rüdiger Raumzeit"_cp, "Wurmloch"_cp},
    {"Trixi Trabant"_cp, "Umlaufbahn"_cp},
    {"Nobbi Nudelholz"_cp, "Teigwarenstern"_cp},
    {"Sven Supernova"_cp, "Sternenstaub"_cp},
    {"Gisela Glühbirne"_cp, "Lampenladen"_cp},
    {"Kaspar Kosmonaut"_cp, "Orbitalbude"_cp},
    {"Ulf Umkreiser"_cp, "Umlaufbahn"_cp},
    {"Bauer Balduin"_cp, "Kornkreis"_cp},
    {"Harry Hüpfburg"_cp, "Luftschloss"_cp},
    {"Rentner Rudolf"_cp, "Parkbank Beta"_cp},
};

constexpr const char* allianceNamePool[20] = {
    "alpha Centauri"_cp,  "Höllen Hunde"_cp,     "die Helden"_cp,      "Planet Hunters"_cp,     "Schlaffe Nudel"_cp,
    "Computer Freaks"_cp, "top ten"_cp,          "Zeugen Morandos"_cp, "anonühme Marsianer"_cp, "Vernichter Gang"_cp,
    "Sternenbummler"_cp,  "Milchstraße"_cp,      "Krieger"_cp,         "Rebellen"_cp,           "Öko-Fritzen"_cp,
    "Hiphoper"_cp,        "Kosmos Kegelclub"_cp, "Champions"_cp,       "Swinger Club"_cp,       "Terror Gruppe"_cp,
};

namespace {

constexpr int textLength(const char* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr bool sameText(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr bool namesFitTheirFields() {
    for (const OpponentName& e : opponentNameTable)
        if (textLength(e.name) > 16 || textLength(e.planet) > 17 || textLength(e.name) == 0 ||
            textLength(e.planet) == 0)
            return false;
    return true;
}

constexpr bool namesAllDifferent() {
    for (int i = 0; i < 100; ++i)
        for (int j = i + 1; j < 100; ++j)
            if (sameText(opponentNameTable[i].name, opponentNameTable[j].name)) return false;
    return true;
}

// Number of planet names that occur exactly twice; -1 if one occurs more often.
constexpr int sharedPlanets() {
    int twice = 0;
    for (int i = 0; i < 100; ++i) {
        int later = 0;
        for (int j = i + 1; j < 100; ++j)
            if (sameText(opponentNameTable[i].planet, opponentNameTable[j].planet)) ++later;
        if (later > 1) return -1;
        twice += later;
    }
    return twice;
}

static_assert(std::size(opponentNameTable) == 100);
static_assert(std::size(allianceNamePool) == 20);
static_assert(namesFitTheirFields(), "a name longer than 16 or a planet longer than 17 characters");
static_assert(namesAllDifferent(), "two computer participants would share a name");
static_assert(sharedPlanets() == 4, "exactly four planets are home to two participants");

// Letter case folded the way a player reads it: A..Z and the accented capitals
// of the code page (Ä, Ö, Ü, É, ...) count as their small letters.
char32_t foldedCase(unsigned char c) {
    char32_t u = cp850ToUnicode[c];
    if ((u >= U'A' && u <= U'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) u += 0x20;
    return u;
}

// Compares two fields of `size` bytes up to their terminators, ignoring case.
bool sameNameIgnoringCase(const char* a, const char* b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (foldedCase(ca) != foldedCase(cb)) return false;
        if (ca == 0) return true;
    }
    return true;
}

// True when alliance `slot`'s name equals the name of an alliance before it.
bool nameTakenBefore(World& w, int slot) {
    for (int a = 0; a < slot; ++a)
        if (sameNameIgnoringCase(w.game.allianceName[a], w.game.allianceName[slot], sizeof w.game.allianceName[a]))
            return true;
    return false;
}

// "Allianz " followed by a number, for the case that no pool name is free.
void writeNumberedName(char (&field)[30], int number) {
    char text[30] = "Allianz ";
    int len = textLength(text);
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (n > 0) text[len++] = digits[--n];
    text[len] = 0;
    copyText(field, text);
}

}  // namespace

void nameComputerParticipants(World& w) {
    bool taken[100] = {};
    int first = w.game.humanCount < 0 ? 0 : w.game.humanCount;
    // At most 100 participants, so a free entry is always left for the next one.
    for (int p = first; p < participantCount(w.game); ++p) {
        int r = randomNumber(w.random) % 100;
        while (taken[r]) r = randomNumber(w.random) % 100;
        taken[r] = true;
        copyText(w.game.playerName[p], opponentNameTable[r].name);
        copyText(w.game.planetName[p], opponentNameTable[r].planet);
    }
}

void pickAllianceName(World& w) {
    const int slot = w.game.allianceCount;
    if (slot < 0 || slot >= MaxAlliances) return;
    char(&field)[30] = w.game.allianceName[slot];

    // Redraw while the name is already in use. Once every pool name has been
    // seen taken (only possible if players typed them all), stop drawing.
    bool seenTaken[20] = {};
    int seenCount = 0;
    for (;;) {
        int r = randomNumber(w.random) % 20;
        copyText(field, allianceNamePool[r]);
        if (!nameTakenBefore(w, slot)) return;
        if (!seenTaken[r]) {
            seenTaken[r] = true;
            if (++seenCount == 20) break;
        }
    }
    // At most nine names stand before this slot, so one of "Allianz 1" ..
    // "Allianz 10" is free.
    for (int number = 1; number <= MaxAlliances; ++number) {
        writeNumberedName(field, number);
        if (!nameTakenBefore(w, slot)) return;
    }
}

}  // namespace korvalis
