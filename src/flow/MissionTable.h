// The sixteen story missions: their settings, who takes part where, the
// story told before each and the lines shown when one is won. The texts are
// held in code page 850; their lengths are checked below, so no title, story
// line or name can outgrow the screen or its field.
#pragma once

#include <array>
#include <cstdint>

#include "state/Cp850.h"
#include "state/GameState.h"

namespace korvalis {

// Sizes both missionTable and missionGoals, so entry k of each belongs to the mission numbered k +
// 1 (numberedInOrder checks the numbering).
constexpr int MissionCount = 16;
// Mission 15 fills all ten seats, one human and nine computers, so a mission with more
// participants needs this raised first.
constexpr int MaxMissionSeats = 10;
// Mission 11 names all five alliances; seatsFit counts only the leading names that are not null,
// so a gap in allianceNames would hide every name after it.
constexpr int MaxMissionAlliances = 5;
// Mission 9 uses all twenty story lines; storyLineCount stops at the first null entry, and entries
// left out of a story's initializer are null.
constexpr int MaxStoryLines = 20;

// A setting the mission leaves as the reset gave it.
constexpr int32_t KeepDefault = -1;
// The entry of the opponent names that seats the stranger of "UTO neuerrichtung".
constexpr int32_t LiloLichtjahr = 63;

// One participant of a mission. Participant 0 is the player (no name here:
// it comes from the name title). A seat without a name of its own takes name
// and planet from the opponent names, entry `opponentEntry`.
struct MissionSeat {
    // Null for participant 0 and for a seat filled from the opponent names; any other seat needs
    // one of 1 to 19 characters (seatsFit).
    const char* name;
    // Null only for a seat filled from the opponent names; otherwise 1 to 49 characters.
    const char* planet;
    // An index into the mission's allianceNames, or NoAlliance; seatsFit rejects anything below
    // NoAlliance or at or past the number of names given.
    int32_t alliance;
    // The default -1 means the seat brings its own name and planet. Seats left out of a mission's
    // initializer also get -1 from here, which seatsFit requires of every unused seat. Otherwise
    // the value must lie in 0 to 99, and participant 0 may not use it.
    int32_t opponentEntry = -1;
};

// One mission as the missions' code reads it. The static_asserts at the end of this header check
// every entry while compiling, so an entry that breaks a limit stops the build instead of showing
// on screen.
struct MissionSpec {
    // Must equal the entry's position plus one: mission 1 at index 0, mission 16 at index 15.
    int32_t number;
    // One to six characters, never "0", and unlike every other mission's code even when letter
    // case is ignored: "zb4172" and "ZB4172" count as the same code.
    const char* code;  // access code, compared ignoring case
    // Between 1 and 19 characters; "UTO neuerrichtung" has 17.
    const char* title;
    // A non-null title may have at most 18 characters, so a name always keeps at least one of its
    // 19. The empty title of mission 9 is not null and passes with length 0.
    const char* nameTitle;  // put in front of the base name; nullptr leaves the name alone
    // The table does not check this value; missions 8 and 7 share 7, and mission 14 has 12, below
    // mission 13.
    int32_t difficulty;
    // At least one; together with humanCount it gives the number of seats used.
    int32_t cpuCount;
    // At least one; mission 8 has two.
    int32_t humanCount;
    int32_t startResources;
    int32_t year;  // the year before the first one played
    int32_t attackLockYear;
    // Mission 3 sets 10; every other mission keeps the default.
    int32_t eventChance;     // KeepDefault or a percentage
    // Mission 4 alone sets it, to 50.
    int32_t aggressiveness;  // KeepDefault or a percentage
    // The first humanCount + cpuCount entries are the participants; every entry after them must
    // keep a null name and planet and an opponentEntry of -1.
    MissionSeat seats[MaxMissionSeats];
    // Read up to the first null entry; each name has 1 to 29 characters.
    const char* allianceNames[MaxMissionAlliances];
    int32_t namedStoryLine;  // the story line followed by the player's name, -1 for none
    // A run of non-null lines of even length, with nothing after it. An empty string is not null
    // and counts as a line, so mission 8's closing "" brings its story to twelve lines.
    const char* story[MaxStoryLines];
    // Both lines must be non-null and at most 69 characters; "" stands for no second line, as in
    // missions 1, 2, 10 and 16.
    const char* success[2];
};

// clang-format off
constexpr std::array<MissionSpec, MissionCount> missionTable{{
    {
        .number = 1,
        .code = "1",
        .title = "Cambridge",
        .nameTitle = nullptr,
        .difficulty = 1,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 500000,
        .year = 2199,
        .attackLockYear = 2219,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Jupiter", 0},
            {"Koal", "Venus", 1},
        },
        .allianceNames = {"Anwerter 1", "Anwerter 2"},
        .namedStoryLine = 0,
        .story = {
            "Hallo Junger Student ",
            "Willkommen auf der Cambridge Universität."_cp,
            "Es gibt ein kleines Ausscheidungsverfahren,",
            "damit wir wissen wie gut du bist.",
            "1 Gegner, jeder von euch bekommt einen Planeten.",
            "Doch nur der bessere von euch wird aufgenommen.",
            "Besiege deinen Gegner, in dem du ihn einfach Kolonialisierst.",
            "Viel Glück!"_cp,
        },
        .success = {"Gratuliere, du bist in der Uni aufgenommen!", ""},
    },
    {
        .number = 2,
        .code = "ZB4172",
        .title = "Semester 1",
        .nameTitle = nullptr,
        .difficulty = 2,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 100000,
        .year = 2201,
        .attackLockYear = 2251,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Jupiter", 0},
            {"egal", "auch egal", 1},
        },
        .allianceNames = {"Schüler"_cp, "anderer Schüler"_cp},
        .namedStoryLine = -1,
        .story = {
            "Jetzt hast du die möglichkeit etwas zu üben,"_cp,
            "um dieses Semester zu schaffen.",
            "alles was du machen musst,",
            "Kolonialisiere ihn!",
        },
        .success = {"Die Lehrer waren begeistert.", ""},
    },
    {
        .number = 3,
        .code = "MR7310",
        .title = "Semester 2",
        .nameTitle = nullptr,
        .difficulty = 3,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 190000,
        .year = 2202,
        .attackLockYear = 2222,
        .eventChance = 10,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Uranus", 0},
            {"Hauns", "Pluto", 1},
        },
        .allianceNames = {"Schüler 1"_cp, "Schüler 2"_cp},
        .namedStoryLine = -1,
        .story = {
            "Jetzt musst du mit etwas schwereren Bedienungen klar kommen,",
            "du hast aber wieder nur einen Gegner",
            "Du wirst wieder in unserem Sonnensysthem",
            "auf einem Übungsplaneten abgesetzt."_cp,
            "bereite dich gut vor, denn es wird Ereignisse geben.",
            "Und vernichte deinen Gegner!",
        },
        .success = {"Auch mit Ereignissen, bist du unschlagbar.", "Du näherst dich dem Abschluss."_cp},
    },
    {
        .number = 4,
        .code = "TG5586",
        .title = "Abschlussprüfung"_cp,
        .nameTitle = nullptr,
        .difficulty = 4,
        .cpuCount = 2,
        .humanCount = 1,
        .startResources = 500000,
        .year = 2203,
        .attackLockYear = 2303,
        .eventChance = KeepDefault,
        .aggressiveness = 50,
        .seats = {
            {nullptr, "Uranus", 0},
            {"Sepp", "Venus", 1},
            {"Rikko", "Merkur", 2},
        },
        .allianceNames = {"Schüler 1"_cp, "Schüler 2"_cp, "Schüler 3"_cp},
        .namedStoryLine = -1,
        .story = {
            "Jetzt bist du mit der Schulzeit fertig,",
            "und musst zeigen, was du gelernt hast.",
            "Es hängt sehr viel davon ab,"_cp,
            "Denn du willst dan Abschluss ja schaffen.",
            "Es schafft nur der beste von 3. Wenn du die Uni schaffen willst,",
            "musst du die anderen beiden erledigen.",
            "Schaffst du es, bekommst du den Titel Rekrut.",
            "Und kannst mit dem Arbeiten beginnen.",
            "Du hast 100 Jahre zeit dich auf den Krieg vorzubereiten.",
            "Viel Glück!"_cp,
        },
        .success = {"Du hast die Uni erfolgreich abgeschlossen!", "Du erhältst den Titel Rek!"_cp},
    },
    {
        .number = 5,
        .code = "HL2247",
        .title = "UTO Arbeitsbeginn",
        .nameTitle = "Rek ",
        .difficulty = 5,
        .cpuCount = 2,
        .humanCount = 1,
        .startResources = 300000,
        .year = 2205,
        .attackLockYear = 2225,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "AC-3", 0},
            {"irgend ein Wostok", "AC-2", 1},
            {"noch ein Wostok", "AC-7", 1},
        },
        .allianceNames = {"UTO", "Wostoks"},
        .namedStoryLine = -1,
        .story = {
            "Jetzt wo du mit der Schule fertig bist,",
            "bewirbst du dich bei UTO.",
            "UTO ist eine Vereinigung, die das ziehl besitzt,",
            "die Galaxy zu erobern und zu besiedeln.",
            "dazu gehört natürlich das man Völker,"_cp,
            "die sich wiedersetzten, Kolonialisieren muss.",
            "Diesen Job wirst du übernehmen."_cp,
            "Du beginnst mit einem benachbartem Sonnensysthem.",
            "Alpha Centauri, dort gibt es eine Rasse , die Wostoks",
            "die sich UTO wiedersetzt haben.",
        },
        .success = {"Alpha Centauri wäre gereinigt!"_cp, "UTO-Anführer Phil Marrow ist sehr zufrieden."_cp},
    },
    {
        .number = 6,
        .code = "VA8803",
        .title = "UTO Part 2",
        .nameTitle = "Rek ",
        .difficulty = 6,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 300000,
        .year = 2210,
        .attackLockYear = 2230,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "NXS-284516-2", 0},
            {"Maxel Skarn", "NXS-284516-5", 1},
        },
        .allianceNames = {"UTO", "Lonsuieden"},
        .namedStoryLine = 0,
        .story = {
            "Gut gemacht ",
            "Du bist jetzt ein bevorzugter Kolonisations Herr!",
            "Phil Marrow überreicht dir persöhnlich die nächste Aufgabe:"_cp,
            "Kolonialisiere das Sonnensysthem NXS-284516(von UTO zugeordnete Nr).",
            "Dort hausen Lonsuieden, eigenartige Kreaturen,",
            "die sich UTO ebenfalls in den Weg stellen.",
            "Deine einfache Aufgabe lautet also:",
            "nähme dieses Sonnensysthem in UTO-Besitzt!"_cp,
        },
        .success = {"Gratuliere, ein weiteres bewohnbares Sonnensysthem,", "das UTO unterliegt."},
    },
    {
        .number = 7,
        .code = "RJ1469",
        .title = "UTO wird bedroht",
        .nameTitle = "Offizier ",
        .difficulty = 7,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 500000,
        .year = 2215,
        .attackLockYear = 2220,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Erde", 0},
            {"Tithtid", "Mars", 1},
        },
        .allianceNames = {"UTO", "MITH"},
        .namedStoryLine = -1,
        .story = {
            "Phil Skarn war wieder sehr erfreut,",
            "Er verleit dir den Titel Offizier.",
            "Leider hat die biesherige Galaxy-Macht MITH,",
            "mitbekommen, das UTO sich zuweit in diese Galaxy hinein Kolonialisiert.",
            "Auch wenn das nur unterentwickelte Rassen waren,",
            "Ist MITH-Anführer Xizit sehr wütend."_cp,
            "Er veranlasst, das UTO dort getroffen wird,",
            "wo sie am verletzlichsten sind ...",
            "... in unserem Sonnensysthem!",
            "Xizit befehlt die Erde einzunehmen!",
            "Xizit erster Offizier, Tithtid wird diese Aufgebe erledigen.",
            "Tithtid baut sich am Mars auf, von wo aus er die Erde übernehmen will."_cp,
            "Die Erde ist in Gefahr, nur du kannst sie noch reten.",
            "Kolonialisiere den Mars zurück!"_cp,
        },
        .success = {"Das ging ja gerade noch mal gut.", "Du bekommst einen Orden, und den Titel \"General\"."},
    },
    {
        .number = 8,
        .code = "NW6632",
        .title = "UTO dem Ende nahe",
        .nameTitle = "General ",
        .difficulty = 7,
        .cpuCount = 4,
        .humanCount = 2,
        .startResources = 500000,
        .year = 2220,
        .attackLockYear = 2230,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Erde", 0},
            {"Rikko", "Mars", 0},  // second human
            {"Tirthtid", "Jupiter", 1},
            {"Sritht", "Merkur", 1},
            {"Dizizid", "Uranus", 1},
            {"Hizit", "Venus", 1},
        },
        .allianceNames = {"UTO", "MITH"},
        .namedStoryLine = -1,
        .story = {
            "Doch wie es zu erwarten war,",
            "höhrt Xizit mit den Angriffen auf die Erde nicht auf."_cp,
            "die anderen Kolonie-Sonnensystheme, die du erkämpft hast,"_cp,
            "hat er schon längst in seinen Besitzt gebracht."_cp,
            "Doch jetzt wo er weis wie gefährlich die Menschen sind,"_cp,
            "Will er sie vernichten!",
            "Er schickt diesmal mehr Untertanen in unser Sonnensysthem.",
            "Er befölkert nun Merkur, Uranus, Venus und Jupiter."_cp,
            "Wärend wir nur im besitzt der Erde und des Mars sind."_cp,
            "Du und dein Excolege Riko übernehmt die Planeten."_cp,
            "Ihr müsst euch die anderen Planeten zurückhohlen."_cp,
            "",
        },
        .success = {"Glück gehabt!"_cp, "Die habt ihr vertrieben!"},
    },
    {
        .number = 9,
        .code = "EY9051",
        .title = "die Krenox",
        .nameTitle = "",
        .difficulty = 8,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 500000,
        .year = 2250,
        .attackLockYear = 2280,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Surien", 0},
            {"Sinasox", "Endus", 1},
        },
        .allianceNames = {"Menschen", "Krenox"},
        .namedStoryLine = -1,
        .story = {
            "Dir wird klar,",
            "das dies nur eine Hinauszögerung des Unvermeidbaren war."_cp,
            "Früher oder später wird Xizit unser Sonnensysthem einnehmen,"_cp,
            "denn MITH ist uns in jeder Hinsicht überlegen!"_cp,
            "Du deine Freundin und ein paar andere beschliesen,",
            "von der Erde zu flüchten."_cp,
            "Da MITH nur in dieser Galaxyis verteilt sind,",
            "werdet ihr weiter weg, in eine Fremde Galaxy reisen.",
            "Die Zeit wird knapp, und ihr brecht sofort auf.",
            "Ihr macht euch mit dem Raumschif Enterprise auf den Weg.",
            "Ihr dringt in Galaxyien vor, die noch nie ein Mensch zufor gesehen hat,",
            "und lernt eine neue Rasse kennen, ...",
            "... die Krenox!",
            "Sie scheinen sehr freundlich zu sein, und sie nehmen euch freundlich auf.",
            "Ihr lernt von ihnen allerhand Technicken,",
            "sowie ein Mittel für die unsterblichkeit kennen."_cp,
            "Nachdem ihr euch eingelebt habt,",
            "beginnt sich der Anführer der Krenox, Mr Valdo, zu fragen, ..."_cp,
            "... ob ihr es wert seid am leben gelassen zu werden.",
            "Du als Anführer der Cru, musst einem Untertan Valdoes im Kampf besiegen."_cp,
        },
        .success = {"Die Krenox werden euch wieter unterschlupf bieten.", "Außerdem bist du im Raum-Komando der Krenox aufgenommen."_cp},
    },
    {
        .number = 10,
        .code = "BQ3718",
        .title = "Rikko dreht durch",
        .nameTitle = " ",
        .difficulty = 9,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 200000,
        .year = 2270,
        .attackLockYear = 0,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Surien", 0},
            {"Rikko", "Endos", 1},
        },
        .allianceNames = {"Krenox", "Verückt"_cp},
        .namedStoryLine = -1,
        .story = {
            "Die Krenox haben euch nun aufgenommen,",
            "",
            "Aber gerade kam ein Shuttle von der Erde,",
            "ein überlebender Mensch sitzt darin, ..."_cp,
            "... und berichtet,",
            "das die Erde nun in die Hände der MITH gefallen war."_cp,
            "über 99,9% der Erbevölkerung wurde vernichtet,"_cp,
            "ein glück das ein Shuttle den weg zu den Krenox gefunden hatte."_cp,
            "Als Rikko diese Nachricht erfährt,"_cp,
            "dreht er durch.",
            "vielleicht weil er mit der neuen Situation nicht umgehen kann.",
            "",
            "Rikko schnapt sich ein Schiff,",
            "und nimmt einen Planeten ein.",
            "Da er zu deiner Cru gehört,"_cp,
            "Ist es deine Aufgabe, ihn zu vernichten.",
        },
        .success = {"Die Krenox sind sehr erfreut, das du dieses Problem beseitigt hast.", ""},
    },
    {
        .number = 11,
        .code = "FX2294",
        .title = "Krenox",
        .nameTitle = "Flüchtling "_cp,
        .difficulty = 14,
        .cpuCount = 4,
        .humanCount = 1,
        .startResources = 300,
        .year = 2271,
        .attackLockYear = 2291,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Endos", 0},
            {"Slet", "Surien", 1},
            {"Siposus", "Satus", 2},
            {"Sinasox", "Sarien", 3},
            {"Cip", "Sados", 4},
        },
        .allianceNames = {"Menschen", "Untranen", "WeLaner", "Krenox", "Steinier"},
        .namedStoryLine = -1,
        .story = {
            "Als de Krenox sehen, wie gut du bist,",
            "nominieren sie dich für ein Intergalaktisches Turnier."_cp,
            "es nehmen 5 verschiedene Rassen teil",
            "und du musst sie alle besiegen!",
        },
        .success = {"Gratuliere, du hast das Turnier gewonnen!", "Als belohnung, bekommst du ein Intergalagtisches Schiff!"},
    },
    {
        .number = 12,
        .code = "LC5907",
        .title = "Rückkehr"_cp,
        .nameTitle = "Reisender ",
        .difficulty = 15,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 1000,
        .year = 2280,
        .attackLockYear = 0,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Mars", 0},
            {"Tithtid", "Erde", 1},
        },
        .allianceNames = {"Menschen", "MITH"},
        .namedStoryLine = -1,
        .story = {
            "Du beschließt mit dem Schiff"_cp,
            "heim zur Erde zu fliegen!",
            "Deine Cruw begleitet dich",
            "",
            "Als du bei der Erde ankommst, findest du, wie erwartet",
            "einen von MITH beherrschten Planet vor.",
            "Sofort schnapst du dir den Mars, und versuchst",
            "die Erde zurückzukolonialisieren."_cp,
        },
        .success = {"Die Erde ist wieder in Menschlichen Händen."_cp, "Du errichtest ein neues Reich!"},
    },
    {
        .number = 13,
        .code = "GS8126",
        .title = "Rückschlag"_cp,
        .nameTitle = "Herscher ",
        .difficulty = 16,
        .cpuCount = 2,
        .humanCount = 1,
        .startResources = 500000,
        .year = 2290,
        .attackLockYear = 0,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Erde", 0},
            {"Zith", "Mars", 1},
            {"Phithilith", "Jupiter", 1},
        },
        .allianceNames = {"UTO", "MITH"},
        .namedStoryLine = -1,
        .story = {
            "Beim wiederaufbau der Erde findest du überlebende,"_cp,
            "unteranderem Phil Marrow, die Erde wird neu errichtet.",
            "Da du immer mit Lichtges reistest,",
            "bist du mitlerweile erst 30 Jahre alt.",
            "Doch die Jahre des wiederaufbaus vergingen, und 10 Jahre",
            "später verehren dich noch immer alle, als wärst du Gott!"_cp,
            "Doch die MITH haben von deiner Rückeroberung natürlich mitbekommen"_cp,
            "und versuchen daher, die Erde wieder in ihre Gewalt zu bringen!",
        },
        .success = {"Und wieder mal", "hast du die Erde gerettet!"},
    },
    {
        .number = 14,
        .code = "YM0653",
        .title = "MITH Vernichten",
        .nameTitle = "Herscher+1 ",
        .difficulty = 12,
        .cpuCount = 3,
        .humanCount = 1,
        .startResources = 300000,
        .year = 2295,
        .attackLockYear = 0,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "Thi iiii", 0},
            {"Phil Marrow", "Thi iii", 0},  // computer ally
            {"Dithid", "Thi i", 1},
            {"Ciiid", "Thi ii", 1},
        },
        .allianceNames = {"UTO", "MITH"},
        .namedStoryLine = -1,
        .story = {
            "Dir ist klar,",
            "das die MITH nicht aufgeben werden.",
            "Daher beschliest du mit Phil Marrow",
            "in die MITH Galaxy zu fliegen, und sie zu vernichten!",
        },
        .success = {"Die MITH werden keine", "Probleme mehr machen."},
    },
    {
        .number = 15,
        .code = "JV4481",
        .title = "UTO neuerrichtung",
        .nameTitle = "UTO-Herscher ",
        .difficulty = 18,
        .cpuCount = 9,
        .humanCount = 1,
        .startResources = 300000,
        .year = 2300,
        .attackLockYear = 0,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "N8", 0},
            {"Fred", "N2", 2},
            {"Sefus", "N5", 1},
            {"Sad", "N4", 1},
            {"Sry", "N1", 3},
            {"Lotol", "N3", 1},
            {"Jax", "N9", 2},
            {"Xaj", "N7", 0},  // computer ally
            {"Huzt", "N6", 3},
            // The ninth computer has no line of its own in the story: it comes
            // from the opponent names, a traveller passing through, bound to
            // nobody.
            {nullptr, nullptr, NoAlliance, LiloLichtjahr},
        },
        .allianceNames = {"UTO", "Nost", "Jaoren", "Lan"},
        .namedStoryLine = -1,
        .story = {
            "Die MITH wären vernichtet,"_cp,
            "leider ist Phil Marrow dabei umgekommen.",
            "zurück auf der Erde beschliest du"_cp,
            "die UTO neu zu errichten.",
            "Du suchst dir eine Crew zusammen,",
            "und reist mit ihnen durch das Universum.",
            "Du findest eine bewohnte Galaxy,",
            "die von einigen Völkern bewohnt ist."_cp,
        },
        .success = {"Gratuliere, diese Galaxy ist", "uns Untertan."},
    },
    {
        .number = 16,
        .code = "CZ7735",
        .title = "Endmission",
        .nameTitle = "UTO-Herscher ",
        .difficulty = 20,
        .cpuCount = 1,
        .humanCount = 1,
        .startResources = 300000,
        .year = 2305,
        .attackLockYear = 0,
        .eventChance = KeepDefault,
        .aggressiveness = KeepDefault,
        .seats = {
            {nullptr, "NCX-364513-5", 0},
            {"Murk", "NCX-364513-2", 1},
        },
        .allianceNames = {"UTO", "Murks"},
        .namedStoryLine = -1,
        .story = {
            "Nicht mehr viel fehlt,",
            "und das Universum ist in UTO Hand!",
            "Nur noch ein Feind leistet gegen die UTO wiederstand",
            "",
            "Die Murks",
            "Kolonialisiere sie!",
        },
        .success = {"Das Universum ist dir Untertan!", ""},
    },
}};
// clang-format on

// Where each story tells what the mission asks of the player: its first story
// line and how many lines it takes. The help pages show it during a mission.
struct MissionGoal {
    // An index into the mission's story; mission 9's goal {19, 1} names its twentieth and last
    // line.
    int32_t firstLine;
    // firstLine + lines must not pass the story's line count: for mission 9, 19 + 1 = 20 equals
    // its 20 lines.
    int32_t lines;  // 1 or 2
};
// goalsFit holds every goal to one or two lines.
constexpr int MaxGoalLines = 2;
// Each goal line must have between 1 and 74 characters, so an empty story line can never be named
// as a goal.
constexpr int GoalLineWidth = 74;  // a help page's text width
// clang-format off
constexpr std::array<MissionGoal, MissionCount> missionGoals{{
    {6, 1}, {2, 2}, {5, 1}, {4, 2}, {7, 2}, {6, 2}, {12, 2}, {10, 1},   // missions 1 to 8
    {19, 1}, {14, 2}, {2, 2}, {6, 2}, {6, 2}, {2, 2}, {6, 2}, {4, 2},   // missions 9 to 16
}};
// clang-format on

// Helpers over the table, for the checks below and for the missions.
namespace missiontable {

// Counts the characters before the terminator, so a "" gives 0 and a null pointer is not allowed.
// Every caller here checks for null first or uses a field that the checks require to be non-null.
constexpr int textLength(const char* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// Folds only the ASCII letters A to Z; every other byte, including those of code page 850 above
// 127, is returned unchanged.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Walks both texts while their characters match without regard to case, then compares the
// characters where it stopped, so only texts of the same length can match. Tracing "ZB" against
// "zb4172": 'Z' and 'z' match, 'B' and 'b' match, then '\0' meets '4' and the result is false. The
// loop also stops at b's end, since no character of a other than the terminator equals it.
constexpr bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && lower(*a) == lower(*b); ++a, ++b) {
    }
    return lower(*a) == lower(*b);
}

// Counts the leading non-null story lines, never past MaxStoryLines. Mission 1 gives 8, because
// its unlisted entries are null.
constexpr int storyLineCount(const MissionSpec& m) {
    int n = 0;
    while (n < MaxStoryLines && m.story[n]) ++n;
    return n;
}

// Mission 15 gives 1 + 9 = 10, exactly MaxMissionSeats.
constexpr int seatCount(const MissionSpec& m) { return m.humanCount + m.cpuCount; }

// The missions' code may rely on missionTable[k] being mission k + 1.
constexpr bool numberedInOrder() {
    for (int k = 0; k < MissionCount; ++k)
        if (missionTable[k].number != k + 1) return false;
    return true;
}

// Codes of one to six characters, none of them "0" (which leaves the
// missions), and no two alike in any letter case.
constexpr bool codesUsable() {
    // Each pair of codes is compared once, with j starting after k: 120 comparisons for sixteen
    // missions.
    for (int k = 0; k < MissionCount; ++k) {
        const char* code = missionTable[k].code;
        // The "0" test ignores case as well, so any code that is just the digit 0 is refused.
        if (textLength(code) < 1 || textLength(code) > 6 || sameIgnoringCase(code, "0")) return false;
        for (int j = k + 1; j < MissionCount; ++j)
            if (sameIgnoringCase(code, missionTable[j].code)) return false;
    }
    return true;
}

// Titles must be 1 to 19 characters; empty titles are refused, not just long ones.
constexpr bool titlesFit() {
    for (const MissionSpec& m : missionTable)
        if (textLength(m.title) < 1 || textLength(m.title) > 19) return false;
    return true;
}

// The name title and the base name share the 19 characters of a name; a title
// longer than that would leave no room for the name at all.
constexpr bool nameTitlesFit() {
    // A null title is skipped, because it leaves the name unchanged. "Herscher+1 " has 11
    // characters and leaves 8 for the base name.
    for (const MissionSpec& m : missionTable)
        if (m.nameTitle && textLength(m.nameTitle) > 18) return false;
    return true;
}

// Two lines a page, each within the 79 columns the centring allows; the line
// that carries the player's name has room for a name of 19 characters.
constexpr bool storiesFit() {
    // Checks the line count first, then that nothing follows the last line, then the widths, then
    // the named line's index.
    for (const MissionSpec& m : missionTable) {
        const int lines = storyLineCount(m);
        // Odd counts are refused because a page shows two lines. An empty story is refused as
        // well.
        if (lines == 0 || lines % 2 != 0) return false;
        // A non-null line after a null gap would be lost to storyLineCount without this scan, so
        // it is treated as an error.
        for (int i = lines; i < MaxStoryLines; ++i)
            if (m.story[i]) return false;
        for (int i = 0; i < lines; ++i)
            if (textLength(m.story[i]) + (i == m.namedStoryLine ? 19 : 0) > 79) return false;
        // -1 means no line carries the name; an index at or past the line count is refused.
        if (m.namedStoryLine < -1 || m.namedStoryLine >= lines) return false;
    }
    return true;
}

// Unlike titles, success lines may be empty; only null and lengths over 69 are refused.
constexpr bool successLinesFit() {
    for (const MissionSpec& m : missionTable)
        for (const char* line : m.success)
            if (!line || textLength(line) > 69) return false;
    return true;
}

// Every participant of the game has a seat and nobody else has one; the names
// fit their fields and every alliance joined has a name.
constexpr bool seatsFit() {
    // Checks every mission's participant count, then its alliance names, then each of the ten seat
    // entries, whether used or not.
    for (const MissionSpec& m : missionTable) {
        const int count = seatCount(m);
        // A mission with no human or no computer participant is refused, as is one with more than
        // ten seats.
        if (m.humanCount < 1 || m.cpuCount < 1 || count > MaxMissionSeats) return false;
        int alliances = 0;
        while (alliances < MaxMissionAlliances && m.allianceNames[alliances]) ++alliances;
        for (int a = 0; a < alliances; ++a)
            if (textLength(m.allianceNames[a]) < 1 || textLength(m.allianceNames[a]) > 29) return false;
        // Runs over all MaxMissionSeats entries, not only the used ones, so that a stray entry
        // after the last participant is caught.
        for (int p = 0; p < MaxMissionSeats; ++p) {
            const MissionSeat& s = m.seats[p];
            // Only the alliance of an unused seat goes unchecked; it keeps whatever the
            // initializer gave it.
            if (p >= count) {
                if (s.name || s.planet || s.opponentEntry != -1) return false;
                continue;
            }
            // Tracing mission 15 with 4 alliance names: seats may name 0 to 3 or NoAlliance, and
            // its last seat uses NoAlliance.
            if (s.alliance < NoAlliance || s.alliance >= alliances) return false;
            if (s.opponentEntry != -1) {
                // An opponent-names seat takes name and planet from that entry, so giving either
                // here is an error. Participant 0 may never be such a seat.
                if (p == 0 || s.name || s.planet || s.opponentEntry < 0 || s.opponentEntry >= 100) return false;
                continue;
            }
            if (!s.planet || textLength(s.planet) < 1 || textLength(s.planet) > 49) return false;
            // Participant 0 must leave the name null, since the player's name comes from
            // elsewhere. Every other seat needs a name of 1 to 19 characters.
            if (p == 0 ? s.name != nullptr : !s.name || textLength(s.name) < 1 || textLength(s.name) > 19) return false;
        }
    }
    return true;
}

// Every goal lies within its story, is no empty line, leaves out the line the
// player's name is put after, and fits a help page.
constexpr bool goalsFit() {
    // Relies on missionTable and missionGoals having the same length and order, so goal k belongs
    // to mission k + 1.
    for (int k = 0; k < MissionCount; ++k) {
        const MissionSpec& m = missionTable[k];
        const MissionGoal& g = missionGoals[k];
        if (g.lines < 1 || g.lines > MaxGoalLines || g.firstLine < 0) return false;
        // Mission 1's goal {6, 1}: 6 + 1 = 7 is within its 8 lines.
        if (g.firstLine + g.lines > storyLineCount(m)) return false;
        for (int i = g.firstLine; i < g.firstLine + g.lines; ++i) {
            if (i == m.namedStoryLine) return false;
            // An empty line cannot be a goal, even where the story uses "" as a page break.
            if (textLength(m.story[i]) < 1 || textLength(m.story[i]) > GoalLineWidth) return false;
        }
    }
    return true;
}

}  // namespace missiontable

// With the address sanitizer the compiler will not compare the texts'
// addresses while compiling, so the checks are left to the ordinary builds.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(missiontable::numberedInOrder(), "missions out of order");
// Each assert runs its check while compiling and stops the build with its message at the first
// failed limit; nothing is checked at run time.
static_assert(missiontable::codesUsable(), "a code too long, empty, \"0\" or given twice");
static_assert(missiontable::titlesFit(), "a mission title longer than 19 characters");
static_assert(missiontable::nameTitlesFit(), "a name title leaves no room for the name");
static_assert(missiontable::storiesFit(), "a story line too long, or an odd number of lines");
static_assert(missiontable::successLinesFit(), "a success line longer than 69 characters");
static_assert(missiontable::seatsFit(), "a participant without a seat, or a name outgrowing its field");
// Comes last and depends on storiesFit having already held each story to its own lines and named
// line.
static_assert(missiontable::goalsFit(), "a mission goal outside its story, or too long for the help page");
#endif

}  // namespace korvalis
