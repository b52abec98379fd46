/*
 * Holds the fixed tables of Kenya's counties and their towns and turns loosely typed names into
 * the one spelling the tables use. Names are matched through a normalised key, so case, spacing
 * and the apostrophe's shape don't matter; small alias tables are tried first, for spellings the
 * key alone can't join. A county lookup runs in order: the county's canonical name, its row in the
 * town table, then each town's own canonical name, with duplicates dropped and the rest sorted.
 * The tables are constant once built and nothing else is kept between calls.
 */
#include "properties/models/kenya_locations.h"

#include <QRegularExpression>
#include <algorithm>

// The spellings here are the canonical ones: canonicalCounty() answers with them, and the rows of
// citiesByCounty() and the targets of the county aliases must match them character for character.
// A renamed county therefore has to change in all of those places together.
const QStringList& KenyaLocations::counties()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers and copies nothing. The language makes this first build safe when threads
    // race for it.
    static const QStringList list{
        QStringLiteral("Mombasa"),
        QStringLiteral("Kwale"),
        QStringLiteral("Kilifi"),
        QStringLiteral("Tana River"),
        QStringLiteral("Lamu"),
        QStringLiteral("Taita-Taveta"),
        QStringLiteral("Garissa"),
        QStringLiteral("Wajir"),
        QStringLiteral("Mandera"),
        QStringLiteral("Marsabit"),
        QStringLiteral("Isiolo"),
        QStringLiteral("Meru"),
        QStringLiteral("Tharaka-Nithi"),
        QStringLiteral("Embu"),
        QStringLiteral("Kitui"),
        QStringLiteral("Machakos"),
        QStringLiteral("Makueni"),
        QStringLiteral("Nyandarua"),
        QStringLiteral("Nyeri"),
        QStringLiteral("Kirinyaga"),
        QStringLiteral("Murang'a"),
        QStringLiteral("Kiambu"),
        QStringLiteral("Turkana"),
        QStringLiteral("West Pokot"),
        QStringLiteral("Samburu"),
        QStringLiteral("Trans Nzoia"),
        QStringLiteral("Uasin Gishu"),
        QStringLiteral("Elgeyo-Marakwet"),
        QStringLiteral("Nandi"),
        QStringLiteral("Baringo"),
        QStringLiteral("Laikipia"),
        QStringLiteral("Nakuru"),
        QStringLiteral("Narok"),
        QStringLiteral("Kajiado"),
        QStringLiteral("Kericho"),
        QStringLiteral("Bomet"),
        QStringLiteral("Kakamega"),
        QStringLiteral("Vihiga"),
        QStringLiteral("Bungoma"),
        QStringLiteral("Busia"),
        QStringLiteral("Siaya"),
        QStringLiteral("Kisumu"),
        QStringLiteral("Homa Bay"),
        QStringLiteral("Migori"),
        QStringLiteral("Kisii"),
        QStringLiteral("Nyamira"),
        QStringLiteral("Nairobi"),
    };
    return list;
}

// Pairs each county with its towns as raw material: rows are unsorted and may hold two spellings
// of one place, such as Langata and Lang'ata under Nairobi. Use citiesForCounty() for a list fit
// to show, as it merges and sorts them.
const QList<QPair<QString, QStringList>>& KenyaLocations::citiesByCounty()
{
    // A list of pairs rather than a map, so the rows keep the order written here, which is the
    // order of counties(). A town may stand under more than one county: Witu is in Tana River and
    // Lamu, Rongo in Homa Bay and Migori, Keroka in Kisii and Nyamira. A town name alone thus
    // doesn't settle its county.
    static const QList<QPair<QString, QStringList>> table{
        {QStringLiteral("Mombasa"), {QStringLiteral("Mombasa"), QStringLiteral("Likoni"), QStringLiteral("Bamburi"), QStringLiteral("Changamwe"), QStringLiteral("Kisauni"), QStringLiteral("Nyali"), QStringLiteral("Shanzu"), QStringLiteral("Miritini")}},
        {QStringLiteral("Kwale"), {QStringLiteral("Kwale"), QStringLiteral("Ukunda"), QStringLiteral("Diani"), QStringLiteral("Msambweni"), QStringLiteral("Lungalunga"), QStringLiteral("Kinango"), QStringLiteral("Waa"), QStringLiteral("Tiwi")}},
        {QStringLiteral("Kilifi"), {QStringLiteral("Kilifi"), QStringLiteral("Malindi"), QStringLiteral("Watamu"), QStringLiteral("Mariakani"), QStringLiteral("Mtwapa"), QStringLiteral("Mazeras"), QStringLiteral("Kaloleni"), QStringLiteral("Rabai")}},
        {QStringLiteral("Tana River"), {QStringLiteral("Hola"), QStringLiteral("Garsen"), QStringLiteral("Bura"), QStringLiteral("Madogo"), QStringLiteral("Witu")}},
        {QStringLiteral("Lamu"), {QStringLiteral("Lamu"), QStringLiteral("Mokowe"), QStringLiteral("Witu"), QStringLiteral("Mpeketoni"), QStringLiteral("Kiunga")}},
        {QStringLiteral("Taita-Taveta"), {QStringLiteral("Voi"), QStringLiteral("Wundanyi"), QStringLiteral("Taveta"), QStringLiteral("Mwatate"), QStringLiteral("Maungu")}},
        {QStringLiteral("Garissa"), {QStringLiteral("Garissa"), QStringLiteral("Hulugho"), QStringLiteral("Ijara"), QStringLiteral("Dadaab"), QStringLiteral("Fafi"), QStringLiteral("Modogashe")}},
        {QStringLiteral("Wajir"), {QStringLiteral("Wajir"), QStringLiteral("Eldas"), QStringLiteral("Buna"), QStringLiteral("Habaswein"), QStringLiteral("Griftu")}},
        {QStringLiteral("Mandera"), {QStringLiteral("Mandera"), QStringLiteral("Elwak"), QStringLiteral("Rhamu"), QStringLiteral("Takaba"), QStringLiteral("Lafey")}},
        {QStringLiteral("Marsabit"), {QStringLiteral("Marsabit"), QStringLiteral("Moyale"), QStringLiteral("Laisamis"), QStringLiteral("Loiyangalani"), QStringLiteral("North Horr")}},
        {QStringLiteral("Isiolo"), {QStringLiteral("Isiolo"), QStringLiteral("Merti"), QStringLiteral("Garbatulla"), QStringLiteral("Kinna")}},
        {QStringLiteral("Meru"), {QStringLiteral("Meru"), QStringLiteral("Maua"), QStringLiteral("Mikinduri"), QStringLiteral("Nkubu"), QStringLiteral("Timau"), QStringLiteral("Mitunguu"), QStringLiteral("Laare")}},
        {QStringLiteral("Tharaka-Nithi"), {QStringLiteral("Chuka"), QStringLiteral("Kathwana"), QStringLiteral("Marimanti"), QStringLiteral("Chiakariga"), QStringLiteral("Mugwe")}},
        {QStringLiteral("Embu"), {QStringLiteral("Embu"), QStringLiteral("Runyenjes"), QStringLiteral("Siakago"), QStringLiteral("Kiritiri"), QStringLiteral("Manyatta")}},
        {QStringLiteral("Kitui"), {QStringLiteral("Kitui"), QStringLiteral("Mwingi"), QStringLiteral("Mutomo"), QStringLiteral("Ikutha"), QStringLiteral("Kanyonyoo"), QStringLiteral("Kwa Vonza"), QStringLiteral("Kyuso")}},
        {QStringLiteral("Machakos"), {QStringLiteral("Machakos"), QStringLiteral("Athi River"), QStringLiteral("Mlolongo"), QStringLiteral("Kangundo"), QStringLiteral("Matuu"), QStringLiteral("Joska"), QStringLiteral("Syokimau"), QStringLiteral("Katani"), QStringLiteral("Tala"), QStringLiteral("Masinga")}},
        {QStringLiteral("Makueni"), {QStringLiteral("Wote"), QStringLiteral("Makindu"), QStringLiteral("Emali"), QStringLiteral("Sultan Hamud"), QStringLiteral("Kibwezi"), QStringLiteral("Mtito Andei")}},
        {QStringLiteral("Nyandarua"), {QStringLiteral("Ol Kalou"), QStringLiteral("Njabini"), QStringLiteral("Engineer"), QStringLiteral("Kinangop"), QStringLiteral("Ndaragwa"), QStringLiteral("Ol Joro Orok")}},
        {QStringLiteral("Nyeri"), {QStringLiteral("Nyeri"), QStringLiteral("Karatina"), QStringLiteral("Othaya"), QStringLiteral("Naro Moru"), QStringLiteral("Mukurweini"), QStringLiteral("Mweiga")}},
        {QStringLiteral("Kirinyaga"), {QStringLiteral("Kerugoya"), QStringLiteral("Kutus"), QStringLiteral("Sagana"), QStringLiteral("Kagio"), QStringLiteral("Baricho"), QStringLiteral("Wanguru")}},
        {QStringLiteral("Murang'a"), {QStringLiteral("Murang'a"), QStringLiteral("Kangema"), QStringLiteral("Maragua"), QStringLiteral("Kandara"), QStringLiteral("Kenol"), QStringLiteral("Kiriaini"), QStringLiteral("Gatanga")}},
        {QStringLiteral("Kiambu"), {QStringLiteral("Kiambu"), QStringLiteral("Thika"), QStringLiteral("Ruiru"), QStringLiteral("Limuru"), QStringLiteral("Kikuyu"), QStringLiteral("Juja"), QStringLiteral("Karuri"), QStringLiteral("Ruaka"), QStringLiteral("Banana"), QStringLiteral("Gitaru"), QStringLiteral("Wangige"), QStringLiteral("Kabete"), QStringLiteral("Uthiru"), QStringLiteral("Tigoni"), QStringLiteral("Lari"), QStringLiteral("Githunguri"), QStringLiteral("Kiambaa")}},
        {QStringLiteral("Turkana"), {QStringLiteral("Lodwar"), QStringLiteral("Kakuma"), QStringLiteral("Lokichogio"), QStringLiteral("Lokitaung"), QStringLiteral("Lokichar")}},
        {QStringLiteral("West Pokot"), {QStringLiteral("Kapenguria"), QStringLiteral("Makutano"), QStringLiteral("Sigor"), QStringLiteral("Chepareria"), QStringLiteral("Ortum")}},
        {QStringLiteral("Samburu"), {QStringLiteral("Maralal"), QStringLiteral("Baragoi"), QStringLiteral("Wamba"), QStringLiteral("Archer's Post")}},
        {QStringLiteral("Trans Nzoia"), {QStringLiteral("Kitale"), QStringLiteral("Kiminini"), QStringLiteral("Endebess"), QStringLiteral("Moi's Bridge"), QStringLiteral("Saboti")}},
        {QStringLiteral("Uasin Gishu"), {QStringLiteral("Eldoret"), QStringLiteral("Burnt Forest"), QStringLiteral("Turbo"), QStringLiteral("Moi's Bridge"), QStringLiteral("Soy"), QStringLiteral("Cheptiret")}},
        {QStringLiteral("Elgeyo-Marakwet"), {QStringLiteral("Iten"), QStringLiteral("Kapsowar"), QStringLiteral("Tambach"), QStringLiteral("Chebiemit")}},
        {QStringLiteral("Nandi"), {QStringLiteral("Kapsabet"), QStringLiteral("Nandi Hills"), QStringLiteral("Mosoriot"), QStringLiteral("Serem"), QStringLiteral("Kabiyet")}},
        {QStringLiteral("Baringo"), {QStringLiteral("Kabarnet"), QStringLiteral("Marigat"), QStringLiteral("Mogotio"), QStringLiteral("Eldama Ravine"), QStringLiteral("Kabartonjo")}},
        {QStringLiteral("Laikipia"), {QStringLiteral("Nanyuki"), QStringLiteral("Nyahururu"), QStringLiteral("Rumuruti"), QStringLiteral("Dol Dol"), QStringLiteral("Doldol")}},
        {QStringLiteral("Nakuru"), {QStringLiteral("Nakuru"), QStringLiteral("Naivasha"), QStringLiteral("Molo"), QStringLiteral("Gilgil"), QStringLiteral("Njoro"), QStringLiteral("Bahati"), QStringLiteral("Rongai"), QStringLiteral("Subukia"), QStringLiteral("Mai Mahiu")}},
        {QStringLiteral("Narok"), {QStringLiteral("Narok"), QStringLiteral("Kilgoris"), QStringLiteral("Ololulunga"), QStringLiteral("Suswa"), QStringLiteral("Ewaso Ngiro")}},
        {QStringLiteral("Kajiado"), {QStringLiteral("Kajiado"), QStringLiteral("Kitengela"), QStringLiteral("Ngong"), QStringLiteral("Ongata Rongai"), QStringLiteral("Namanga"), QStringLiteral("Kiserian"), QStringLiteral("Isinya"), QStringLiteral("Bisil"), QStringLiteral("Loitokitok")}},
        {QStringLiteral("Kericho"), {QStringLiteral("Kericho"), QStringLiteral("Litein"), QStringLiteral("Londiani"), QStringLiteral("Ainamoi"), QStringLiteral("Kipkelion")}},
        {QStringLiteral("Bomet"), {QStringLiteral("Bomet"), QStringLiteral("Sotik"), QStringLiteral("Longisa"), QStringLiteral("Mulot"), QStringLiteral("Chepalungu")}},
        {QStringLiteral("Kakamega"), {QStringLiteral("Kakamega"), QStringLiteral("Mumias"), QStringLiteral("Butere"), QStringLiteral("Khwisero"), QStringLiteral("Malava"), QStringLiteral("Lugari"), QStringLiteral("Navakholo")}},
        {QStringLiteral("Vihiga"), {QStringLiteral("Mbale"), QStringLiteral("Luanda"), QStringLiteral("Chavakali"), QStringLiteral("Majengo"), QStringLiteral("Hamisi")}},
        {QStringLiteral("Bungoma"), {QStringLiteral("Bungoma"), QStringLiteral("Webuye"), QStringLiteral("Kimilili"), QStringLiteral("Kanduyi"), QStringLiteral("Chwele")}},
        {QStringLiteral("Busia"), {QStringLiteral("Busia"), QStringLiteral("Malaba"), QStringLiteral("Bunyala"), QStringLiteral("Nambale"), QStringLiteral("Funyula")}},
        {QStringLiteral("Siaya"), {QStringLiteral("Siaya"), QStringLiteral("Bondo"), QStringLiteral("Ugunja"), QStringLiteral("Yala"), QStringLiteral("Usenge"), QStringLiteral("Alego")}},
        {QStringLiteral("Kisumu"), {QStringLiteral("Kisumu"), QStringLiteral("Ahero"), QStringLiteral("Maseno"), QStringLiteral("Muhoroni"), QStringLiteral("Awasi"), QStringLiteral("Katito"), QStringLiteral("Kibos")}},
        {QStringLiteral("Homa Bay"), {QStringLiteral("Homa Bay"), QStringLiteral("Rongo"), QStringLiteral("Mbita"), QStringLiteral("Oyugis"), QStringLiteral("Kendu Bay"), QStringLiteral("Rodi Kopany")}},
        {QStringLiteral("Migori"), {QStringLiteral("Migori"), QStringLiteral("Awendo"), QStringLiteral("Kehancha"), QStringLiteral("Isebania"), QStringLiteral("Rongo"), QStringLiteral("Suna")}},
        {QStringLiteral("Kisii"), {QStringLiteral("Kisii"), QStringLiteral("Ogembo"), QStringLiteral("Suneka"), QStringLiteral("Keroka"), QStringLiteral("Marani"), QStringLiteral("Daraja Mbili")}},
        {QStringLiteral("Nyamira"), {QStringLiteral("Nyamira"), QStringLiteral("Keroka"), QStringLiteral("Nyansiongo"), QStringLiteral("Ekerenyo"), QStringLiteral("Magwagwa")}},
        {QStringLiteral("Nairobi"), {QStringLiteral("Nairobi"), QStringLiteral("CBD"), QStringLiteral("Central Business District"), QStringLiteral("Westlands"), QStringLiteral("Parklands"), QStringLiteral("Kilimani"), QStringLiteral("Kileleshwa"), QStringLiteral("Lavington"), QStringLiteral("Riverside"), QStringLiteral("Upper Hill"), QStringLiteral("Lower Kabete"), QStringLiteral("Spring Valley"), QStringLiteral("Muthaiga"), QStringLiteral("Gigiri"), QStringLiteral("Runda"), QStringLiteral("Roysambu"), QStringLiteral("Zimmerman"), QStringLiteral("Kahawa West"), QStringLiteral("Kasarani"), QStringLiteral("Ruai"), QStringLiteral("Njiru"), QStringLiteral("Utawala"), QStringLiteral("Embakasi"), QStringLiteral("Embakasi East"), QStringLiteral("Embakasi West"), QStringLiteral("Fedha"), QStringLiteral("Tassia"), QStringLiteral("Pipeline"), QStringLiteral("South B"), QStringLiteral("South C"), QStringLiteral("Langata"), QStringLiteral("Lang'ata"), QStringLiteral("Karen"), QStringLiteral("Hardy"), QStringLiteral("Nairobi West"), QStringLiteral("Madaraka"), QStringLiteral("Kibra"), QStringLiteral("Loresho"), QStringLiteral("Dagoretti"), QStringLiteral("Dagoretti Corner"), QStringLiteral("Ngara"), QStringLiteral("Pangani"), QStringLiteral("Eastleigh"), QStringLiteral("Donholm"), QStringLiteral("Buruburu"), QStringLiteral("Umoja"), QStringLiteral("Dandora"), QStringLiteral("Komarock"), QStringLiteral("Kayole"), QStringLiteral("Githurai"), QStringLiteral("Huruma")}},
    };
    return table;
}

namespace {

// Maps normalised county keys to canonical names. It is needed where normalising can't bridge the
// gap, because hyphens and apostrophes survive it: "taita taveta" would never equal
// "taita-taveta", nor "muranga" equal "murang'a".
const QList<QPair<QString, QString>>& kenyaCountyAliases()
{
    // The left side must already be in the form _normalize() gives (lower case, single spaces,
    // straight apostrophes), or the row can never match. The right side must be a name from
    // counties().
    static const QList<QPair<QString, QString>> aliases{
        {QStringLiteral("muranga"), QStringLiteral("Murang'a")},
        {QStringLiteral("taita taveta"), QStringLiteral("Taita-Taveta")},
        {QStringLiteral("tharaka nithi"), QStringLiteral("Tharaka-Nithi")},
        {QStringLiteral("trans nzoia"), QStringLiteral("Trans Nzoia")},
        {QStringLiteral("uasin gishu"), QStringLiteral("Uasin Gishu")},
        {QStringLiteral("elgeyo marakwet"), QStringLiteral("Elgeyo-Marakwet")},
        {QStringLiteral("homa bay"), QStringLiteral("Homa Bay")},
    };
    return aliases;
}

// Maps normalised town keys to the spelling to show. Some rows choose between two spellings that
// are both in the town table: "langata" becomes Lang'ata and "doldol" becomes Dol Dol, and this is
// what lets citiesForCounty() merge such pairs.
const QList<QPair<QString, QString>>& kenyaCityAliases()
{
    // Keys follow the same rule as the county aliases: normalised text only. CBD and Central
    // Business District each map to themselves, so they remain two separate entries in Nairobi's
    // list.
    static const QList<QPair<QString, QString>> aliases{
        {QStringLiteral("cbd"), QStringLiteral("CBD")},
        {QStringLiteral("central business district"), QStringLiteral("Central Business District")},
        {QStringLiteral("langata"), QStringLiteral("Lang'ata")},
        {QStringLiteral("archers post"), QStringLiteral("Archer's Post")},
        {QStringLiteral("archer's post"), QStringLiteral("Archer's Post")},
        {QStringLiteral("mois bridge"), QStringLiteral("Moi's Bridge")},
        {QStringLiteral("moi's bridge"), QStringLiteral("Moi's Bridge")},
        {QStringLiteral("doldol"), QStringLiteral("Dol Dol")},
    };
    return aliases;
}

// Scans the table for an exact match and returns a copy of the name, or nullopt when there is
// none. The comparison does no folding of its own, so the caller must pass a key from
// _normalize(). If a key stood twice, the earlier row would win.
std::optional<QString> kenyaAlias(const QList<QPair<QString, QString>>& table, const QString& key)
{
    for (const auto& [spelling, name] : table)
        if (spelling == key)
            return name;
    return std::nullopt;
}

// Turns the typographic apostrophe U+2019, which many keyboards and word processors insert, into
// the plain one used in the tables. The text is taken by value, so the in-place replace leaves the
// caller's string alone.
QString plainApostrophes(QString text) { return text.replace(QChar(0x2019), QLatin1Char('\'')); }

} // namespace

// Makes the comparison key for both sides of a match; it is not meant for display. A name such as
// "  MOI'S   Bridge " becomes "moi's bridge", whether its apostrophe was straight or curly.
// Hyphens are kept, which is why hyphenated counties have aliases. Changing a step here means
// checking every alias key again.
QString KenyaLocations::_normalize(const QString& text)
{
    // Static so that the pattern is compiled once; the lookups below call this function for every
    // table entry they compare.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming comes first so that blanks at the ends vanish instead of shrinking to one space,
    // which would spoil the match.
    return plainApostrophes(text.trimmed().toLower()).replace(blanks, QStringLiteral(" "));
}

// Answers the table's spelling of a county, trying the aliases and then counties(). "tharaka
// nithi" gives Tharaka-Nithi through an alias, "NAIROBI" gives Nairobi through the scan. Only a
// missing or blank name gives nullopt, so a value in the result doesn't prove that the county is
// known.
std::optional<QString> KenyaLocations::canonicalCounty(const std::optional<QString>& name)
{
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    const QString key = _normalize(*name);
    if (auto alias = kenyaAlias(kenyaCountyAliases(), key))
        return alias;
    // The table entry is normalised as well, so "Taita-taveta" meets Taita-Taveta as
    // "taita-taveta" on both sides, and the answer is the entry itself, not the typed text.
    for (const QString& county : counties())
        if (_normalize(county) == key)
            return county;
    // An unknown county is passed through with only its ends trimmed, so free text isn't lost.
    // "Nairobi County" comes back unchanged, for instance, and has no row in the town table.
    return name->trimmed();
}

// Answers the spelling to show for a town, whatever its county. Unlike canonicalCounty() it always
// returns a string; a blank name comes back empty.
QString KenyaLocations::canonicalCityName(const QString& name)
{
    const QString key = _normalize(name);
    // The aliases must come before the scan. "Langata" is itself in the town table, so scanning
    // first would return it as it stands and the two spellings would never become one.
    if (auto alias = kenyaAlias(kenyaCityAliases(), key))
        return *alias;
    // Searches every county's towns and stops at the first match. Towns listed under several
    // counties are spelled alike in each, so which row matches makes no difference to the answer.
    for (const auto& [county, towns] : citiesByCounty())
        for (const QString& town : towns)
            if (_normalize(town) == key)
                return town;
    // An unknown town keeps its case and inner spacing; only its ends are trimmed and its curly
    // apostrophes straightened.
    return plainApostrophes(name.trimmed());
}

// Builds a new list on each call, free of duplicates and sorted, from the county's row. The county
// may be typed loosely: "taita taveta" finds Taita-Taveta and gives Maungu, Mwatate, Taveta, Voi,
// Wundanyi. A missing, blank or unknown county gives an empty list.
QStringList KenyaLocations::citiesForCounty(const std::optional<QString>& county)
{
    const auto canonical = canonicalCounty(county);
    if (!canonical)
        return {};
    for (const auto& [name, towns] : citiesByCounty()) {
        // An exact comparison is enough because canonicalCounty() has already produced the table's
        // spelling; it also means a row whose name differs from counties() by one character would
        // never be found.
        if (name != *canonical)
            continue;
        QStringList kept;
        // Holds the keys of the towns already kept. The lists are short, so a linear search
        // through them is cheap.
        QStringList seen;
        for (const QString& town : towns) {
            // Respelling before the duplicate check is what merges variants. In Laikipia, "Dol
            // Dol" stays and "Doldol" becomes "Dol Dol", whose key is already seen, so five
            // entries yield four towns.
            const QString spelled = canonicalCityName(town);
            const QString key = _normalize(spelled);
            if (seen.contains(key))
                continue;
            seen << key;
            kept << spelled;
        }
        // By lower-cased text, character code by character code.
        std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
            // Lower-casing both sides keeps capitals from sorting ahead of small letters, and
            // comparing codes makes the order the same under every system locale. A space sorts
            // before letters, so Embakasi precedes Embakasi East, and CBD precedes Central
            // Business District because "b" is below "e". No two kept names are equal here, so it
            // doesn't matter that std::sort may reorder equals.
            return QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive) < 0;
        });
        return kept;
    }
    // Reached when the county has a name but no row, as canonicalCounty() lets unknown names
    // through.
    return {};
}
