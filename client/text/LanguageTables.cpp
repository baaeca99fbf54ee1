#include "client/text/LanguageTables.h"

// The rows are written in UTF-8 and hold only characters the system's single-byte texts can carry.

namespace client {
namespace {

// The windows' columns show their written texts in order.
TMultiLang WindowTable(TMultiLang::Rows Table) { return TMultiLang(Table, {0, 1, 2, 3}); }

} // namespace

TMultiLang KlokDataModTexts()
{
    // Written: French, English, Polish, Dutch; the fourth column repeats the French.
    return TMultiLang(
        {
            {"@msgBadConnection", "Mauvais connection, connection sera terminée",
             "Bad connection, for safety reasons this session will be closed.",
             "Zle polaczenie, ze wzgledow bezpieczenstwa sesja zostanie zamknieta.",
             "Slechte verbinding, om veiligheidsredenen wordt deze sessie gesloten."},
            {"@NoGEFound", "Problem de connection", "No gateway engine found for this clock.",
             "Nie znaleziono bramki dla tego zegara.", "Geen gateway engine gevonden voor deze klok."},
            {"@msgBuyerAlreadyLoggedIn", "(ACHETEUR DEJA CONNECTE)", "(Buyer already logged in)",
             "(Kupujacy jest juz zalogowany)", "(Koper is al aangemeld)"},
            {"@msgWrongClusterID", "(Mauvais id réseau)", "(Wrong clusterId)", "(Zly identyfikator sieci)",
             "(Verkeerd clusterId)"},
            {"@msgWrongPassword", "(Mauvais mot de passe)", "(Wrong password)", "(Zle haslo)", "(Verkeerd wachtwoord)"},
            {"@msgNewVersion1", "Il y a une nouveau version de logiciel. Téléchargement automatique en cours...",
             "There's a new version available and will be downloaded please Choose 'open'  when prompted.",
             "Jest nowa wersja programu, trwa automatyczne pobieranie...",
             "Er is een nieuwe versie; die wordt nu automatisch gedownload..."},
            {"@msgNewVersion2", "Il y a une nouveau version de logiciel. Voulez vous installer le téléchargé ?",
             "There's a new version, do you want to update?", "Jest nowa wersja programu. Zainstalowac ja?",
             "Er is een nieuwe versie, wilt u bijwerken?"},
            {"@ForcedLogoff", "Vous êtez déconnecté par le system.",
             "You are being disconnected by HLVD please try again later.",
             "System rozlaczyl polaczenie, prosze sprobowac pozniej.",
             "U wordt door het systeem afgemeld, probeer het later opnieuw."},
            {"@OutOfSync", "Le logiciel n'est synchronisé. Pas possible d'acheter.",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one English text, split to fit the line
             "The Application is outof sync with the central system, you are being disconnected, please try "
             "again later.",
             "Program nie jest zgodny z systemem centralnym, kupowanie nie jest mozliwe.",
             "Het programma loopt niet gelijk met het centrale systeem, kopen is niet mogelijk."},
            {"@Yes", "Oui", "Yes", "Tak", "Ja"},
            {"@No", "Non", "No", "Nie", "Nee"},
        },
        {0, 1, 2, 0, 3});
}

TMultiLang ConnectTexts()
{
    return WindowTable({
        {"@MsgDorxLogin", "Connection en cours", "Connecting to Dorx....", "Verbindung mit Dorx ....",
         "Conectando con Dorx ...."},
        {"@MsgAstaLogin", "Connection en cours avec base de données", "Connecting to the DB-server....",
         "Verbindung mit dem DB-Server ....", "Conectando con el servidor de datos ...."},
        {"@Authentication", "Identification", "Authentication", "Anmeldung", "Identificación"},
        {"@EnterPassword", "Entrez mot de passe svp", "Please enter password", "Bitte Passwort eingeben",
         "Introduzca la contraseña, por favor"},
        {"@Dorxtimeout", "Expiration", "Dorx Timeout", "Dorx antwortet nicht", "Dorx no responde"},
        {"@MsgAstaInfo1", "Importation des données", "Gathering data ...", "Daten werden geladen ...",
         "Importando datos ..."},
        {"lblMelding", "Un moment svp, connection en cours...", "Please wait, loging on ...",
         "Bitte warten, Anmeldung läuft ...", "Espere, por favor, conectando ..."},
    });
}

TMultiLang StartupTexts()
{
    return WindowTable({
        {"@msgSettings", "Configuration", "Settings", "Einstellungen", "Configuración"},
        {"lblBuyerClusterId", "Code ", "Code ", "Code ", "Código "},
        {"lblPassword", "Mot de passe", "Password", "Passwort", "Contraseña"},
        {"btnSettings", "Modifier configuration", "Change settings", "Einstellungen ändern", "Cambiar configuración"},
        {"cmdStop", "Annuler", "Cancel", "Abbrechen", "Cancelar"},
        {"cmdStart", "Connecter", "Connect", "Verbinden", "Conectar"},
        {"tabAlgemeen", "General", "General", "Allgemein", "General"},
        {"lblclusterid", "Id résaux", "Network id", "Netzwerk-Id", "Id de red"},
        {"lblDorxIp", "Dorx Ip", "Dorx Ip", "Dorx Ip", "Dorx Ip"},
        {"cbLan", "Connect through the LAN", "Connect through the LAN", "Über das LAN verbinden",
         "Conectar por la LAN"},
        {"grpLanguage", "Langue", "Language", "Sprache", "Idioma"},
        {"rbFrench", "Français", "French", "Französisch", "Francés"},
        {"rbEnglish", "Anglais", "English", "Englisch", "Inglés"},
        {"rbGerman", "Allemand", "German", "Deutsch", "Alemán"},
        {"rbSpanish", "Espagnol", "Spanish", "Spanisch", "Español"},
        {"TabSheet1", "Connection", "Connection", "Verbindung", "Conexión"},
        {"chUseDialup", "Use Dialup Connection", "Use Dialup Connection", "Wählverbindung verwenden",
         "Usar conexión telefónica"},
        {"cmdBewaar", "Sauvegarder", "Save", "Speichern", "Guardar"},
        {"cmdCancel", "Annuler", "Cancel", "Abbrechen", "Cancelar"},
    });
}

TMultiLang HoofdSchermTexts()
{
    return WindowTable({
        {"@msgLoginFailure", "Connection pas réussi", "Login on dorx not succesful.",
         "Anmeldung bei Dorx nicht gelungen.", "Conexión con Dorx fallida."},
        {"@msgCheckConnection", "Vérifier configuration ", "Check your connection and try again.",
         "Verbindung prüfen und erneut versuchen.", "Compruebe la conexión e inténtelo de nuevo."},
        {"@LoginError", "Erreur de connection", "Error on login", "Fehler bei der Anmeldung", "Error de conexión"},
        {"@Lists", "Listes", "Lists", "Listen", "Listas"},
        {"mnuBestand", "Fichier", "File", "Datei", "Archivo"},
        {"mnuInloggen", "Connecter", "Log in", "Anmelden", "Conectar"},
        {"mnuUitloggen", "Déconnecter", "Log out", "Abmelden", "Desconectar"},
        {"mnuAfdrukken", "Imprimer", "Print", "Drucken", "Imprimir"},
        {"mnuPaginaInstelling", "Configuration page", "Page setup", "Seite einrichten", "Configurar página"},
        {"mnuSluiten", "Fermer", "Close", "Schließen", "Cerrar"},
        {"mnuKlokwissel", "Cadran", "Clock", "Uhr", "Reloj"},
        {"mnuLijsten", "Liste", "Lists", "Listen", "Listas"},
        {"mnulist_apport", "Apport", "Supply", "Anlieferung", "Aporte"},
        {"mnulist_transactions", "Transactions", "Transactions", "Transaktionen", "Transacciones"},
        {"Rcapitulatifdesprixmoyen1", "Récapitulatif des prix moyen", "Average prices", "Durchschnittspreise",
         "Resumen de precios medios"},
        {"mnuHelp", "Aide", "Help", "Hilfe", "Ayuda"},
        {"mnuInfo", "&Info", "&Info", "&Info", "&Info"},
        {"tbrBtnHelp", "Information achteur", "Buyer information", "Käuferinformation", "Información del comprador"},
    });
}

} // namespace client
