<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Pairwick</name>
    <message>
        <source>Finds duplicate and look-alike pictures, videos and audio in a folder tree and moves them out of the way.</source>
        <translation>Findet doppelte und ähnliche Bilder, Videos und Audiodateien in einem Ordnerbaum und räumt sie aus dem Weg.</translation>
    </message>
    <message>
        <source>The folder to put in the folder field.</source>
        <translation>Der Ordner, der in das Ordnerfeld eingetragen wird.</translation>
    </message>
    <message>
        <source>[FOLDER]</source>
        <translation>[ORDNER]</translation>
    </message>
    <message>
        <source>pairwick: %1
Try &apos;pairwick --help&apos; for more information.
</source>
        <translation>pairwick: %1
„pairwick --help“ liefert weitere Informationen.
</translation>
    </message>
    <message>
        <source>Usage: pairwick [options] [FOLDER]</source>
        <translation>Aufruf: pairwick [Optionen] [ORDNER]</translation>
    </message>
    <message>
        <source>pairwick: only one folder, got &apos;%1&apos; too
Try &apos;pairwick --help&apos; for more information.
</source>
        <translation>pairwick: nur ein Ordner möglich, zusätzlich wurde „%1“ angegeben
„pairwick --help“ liefert weitere Informationen.
</translation>
    </message>
    <message>
        <source>Pairwick</source>
        <translation>Pairwick</translation>
    </message>
    <message>
        <source>Pairwick cannot start: %1</source>
        <translation>Pairwick kann nicht starten: %1</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Progress of the action</source>
        <translation>Fortschritt der Aktion</translation>
    </message>
    <message>
        <source>Move Duplicates</source>
        <translation>Duplikate verschieben</translation>
    </message>
    <message>
        <source>Move Review</source>
        <translation>Zur Prüfung verschieben</translation>
    </message>
    <message>
        <source>Move All</source>
        <translation>Alle verschieben</translation>
    </message>
    <message>
        <source>Secure Delete</source>
        <translation>Sicher löschen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Fit both pictures</source>
        <translation>Beide Bilder einpassen</translation>
    </message>
    <message>
        <source>Show both pictures at 100 percent</source>
        <translation>Beide Bilder mit 100 Prozent anzeigen</translation>
    </message>
    <message>
        <source>Swap Sides</source>
        <translation>Seiten tauschen</translation>
    </message>
    <message>
        <source>Swap the two pictures</source>
        <translation>Die beiden Bilder vertauschen</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>Umschalten</translation>
    </message>
    <message>
        <source>Flip between the two pictures in one place</source>
        <translation>An derselben Stelle zwischen den beiden Bildern umschalten</translation>
    </message>
    <message>
        <source>Wheel zooms and dragging pans both pictures. Keys: 0 fit, 1 100 %, S swap sides, F flip, W whole window, Escape back. In the list: Space toggles Move, Enter compares, N and P go to the next and previous group; Alt+Up and Alt+Down move the line between list and pictures.</source>
        <translation>Das Mausrad zoomt, Ziehen verschiebt beide Bilder. Tasten: 0 einpassen, 1 100 %, S Seiten tauschen, F umschalten, W ganzes Fenster, Esc zurück. In der Liste: Leertaste schaltet „Verschieben“ um, Eingabetaste vergleicht, N und P springen zur nächsten und vorherigen Gruppe; Alt+Pfeil nach oben und Alt+Pfeil nach unten verschieben die Trennlinie zwischen Liste und Bildern.</translation>
    </message>
    <message>
        <source>Full Window</source>
        <translation>Ganzes Fenster</translation>
    </message>
    <message>
        <source>Compare the two pictures over the whole window</source>
        <translation>Die beiden Bilder im ganzen Fenster vergleichen</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Vergleich</translation>
    </message>
    <message>
        <source>Properties of the compared files</source>
        <translation>Eigenschaften der verglichenen Dateien</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Width × Height</source>
        <translation>Breite × Höhe</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Abstand</translation>
    </message>
    <message>
        <source>Compared files</source>
        <translation>Verglichene Dateien</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Select all properties</source>
        <translation>Alle Eigenschaften auswählen</translation>
    </message>
    <message>
        <source>Back to List</source>
        <translation>Zurück zur Liste</translation>
    </message>
    <message>
        <source>Back to the list (Escape)</source>
        <translation>Zurück zur Liste (Esc)</translation>
    </message>
    <message>
        <source>Kept</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Look-alike</source>
        <translation>Ähnlich</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopie</translation>
    </message>
    <message>
        <source> (differs)</source>
        <translation> (abweichend)</translation>
    </message>
    <message>
        <source>%1 MP</source>
        <translation>%1 MP</translation>
    </message>
    <message>
        <source>p %1, d %2</source>
        <translation>p %1, d %2</translation>
    </message>
    <message>
        <source>other encoding</source>
        <translation>andere Kodierung</translation>
    </message>
    <message>
        <source>same content</source>
        <translation>gleicher Inhalt</translation>
    </message>
    <message>
        <source>Duplicates of %1: %2, %3</source>
        <translation>Duplikate von %1: %2, %3</translation>
    </message>
    <message>
        <source>Look-alikes of %1: %2, %3</source>
        <translation>Ähnliche zu %1: %2, %3</translation>
    </message>
    <message numerus="yes">
        <source>%Ln files</source>
        <translation>
            <numerusform>%Ln Datei</numerusform>
            <numerusform>%Ln Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>all protected, nothing moves</source>
        <translation>alle geschützt, nichts wird verschoben</translation>
    </message>
    <message>
        <source>%1 to move</source>
        <translation>%1 zu verschieben</translation>
    </message>
    <message>
        <source>
Cannot show it: </source>
        <translation>
Anzeige nicht möglich: </translation>
    </message>
    <message>
        <source>no distance: the file kept</source>
        <translation>kein Abstand: die behaltene Datei</translation>
    </message>
    <message>
        <source>%1 moved</source>
        <translation>%1 verschoben</translation>
    </message>
    <message>
        <source>%1 stays%2</source>
        <translation>%1 bleibt%2</translation>
    </message>
    <message>
        <source>: protected</source>
        <translation>: geschützt</translation>
    </message>
    <message>
        <source>Move %1</source>
        <translation>%1 verschieben</translation>
    </message>
    <message>
        <source>ticked: moves with the action</source>
        <translation>angehakt: wird mit der Aktion verschoben</translation>
    </message>
    <message>
        <source>not ticked: stays where it is</source>
        <translation>nicht angehakt: bleibt, wo sie ist</translation>
    </message>
    <message>
        <source>Moved</source>
        <translation>Verschoben</translation>
    </message>
    <message>
        <source>Kept, protected</source>
        <translation>Behalten, geschützt</translation>
    </message>
    <message>
        <source>Protected</source>
        <translation>Geschützt</translation>
    </message>
    <message>
        <source>cannot read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Why not kept</source>
        <translation>Warum nicht behalten</translation>
    </message>
    <message>
        <source>Keep the files in this folder</source>
        <translation>Die Dateien in diesem Ordner behalten</translation>
    </message>
    <message>
        <source>Pairwick: Findings</source>
        <translation>Pairwick: Ergebnisse</translation>
    </message>
    <message>
        <source>Findings</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>Groups and files</source>
        <translation>Gruppen und Dateien</translation>
    </message>
    <message>
        <source>Columns of the list</source>
        <translation>Spalten der Liste</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Chosen files</source>
        <translation>Ausgewählte Dateien</translation>
    </message>
    <message>
        <source>In every group keep:</source>
        <translation>In jeder Gruppe behalten:</translation>
    </message>
    <message>
        <source>Oldest</source>
        <translation>Älteste</translation>
    </message>
    <message>
        <source>Keep the oldest file of every group</source>
        <translation>In jeder Gruppe die älteste Datei behalten</translation>
    </message>
    <message>
        <source>Largest</source>
        <translation>Größte</translation>
    </message>
    <message>
        <source>Keep the largest file of every group</source>
        <translation>In jeder Gruppe die größte Datei behalten</translation>
    </message>
    <message>
        <source>Most Pixels</source>
        <translation>Meiste Pixel</translation>
    </message>
    <message>
        <source>Keep the file with the most pixels in every group</source>
        <translation>In jeder Gruppe die Datei mit den meisten Pixeln behalten</translation>
    </message>
    <message>
        <source>From Folder…</source>
        <translation>Aus Ordner…</translation>
    </message>
    <message>
        <source>Keep the file inside a chosen folder in every group</source>
        <translation>In jeder Gruppe die Datei aus einem gewählten Ordner behalten</translation>
    </message>
    <message>
        <source>Keep This Instead</source>
        <translation>Stattdessen behalten</translation>
    </message>
    <message>
        <source>Undo Last Move</source>
        <translation>Rückgängig machen</translation>
    </message>
    <message>
        <source>the oldest file</source>
        <translation>die älteste Datei</translation>
    </message>
    <message>
        <source>the largest file</source>
        <translation>die größte Datei</translation>
    </message>
    <message>
        <source>the file with the most pixels</source>
        <translation>die Datei mit den meisten Pixeln</translation>
    </message>
    <message>
        <source>Scan order</source>
        <translation>Suchreihenfolge</translation>
    </message>
    <message>
        <source>Space freed, most first</source>
        <translation>Platzgewinn, größter zuerst</translation>
    </message>
    <message>
        <source>Distance, farthest first</source>
        <translation>Abstand, größter zuerst</translation>
    </message>
    <message>
        <source>Sort groups by</source>
        <translation>Gruppen sortieren nach</translation>
    </message>
    <message>
        <source>Orders of the groups</source>
        <translation>Sortierungen der Gruppen</translation>
    </message>
    <message>
        <source>Sort:</source>
        <translation>Sortieren:</translation>
    </message>
    <message>
        <source>All groups</source>
        <translation>Alle Gruppen</translation>
    </message>
    <message>
        <source>Duplicates only</source>
        <translation>Nur Duplikate</translation>
    </message>
    <message>
        <source>Review pairs only</source>
        <translation>Nur Paare zur Prüfung</translation>
    </message>
    <message>
        <source>Protected groups</source>
        <translation>Geschützte Gruppen</translation>
    </message>
    <message>
        <source>Show groups</source>
        <translation>Gruppen anzeigen</translation>
    </message>
    <message>
        <source>Groups to show</source>
        <translation>Anzuzeigende Gruppen</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>Anzeigen:</translation>
    </message>
    <message>
        <source>Filter by name or folder</source>
        <translation>Nach Name oder Ordner filtern</translation>
    </message>
    <message>
        <source>Clear the filter</source>
        <translation>Filter leeren</translation>
    </message>
    <message>
        <source>Compact Rows</source>
        <translation>Kompakte Zeilen</translation>
    </message>
    <message>
        <source>Compact rows, without pictures</source>
        <translation>Kompakte Zeilen, ohne Bilder</translation>
    </message>
    <message>
        <source>The kept file stays: choose another with Keep This Instead.</source>
        <translation>Die behaltene Datei bleibt: Mit „Stattdessen behalten“ eine andere wählen.</translation>
    </message>
    <message>
        <source>%1 cannot be chosen to move (%2).</source>
        <translation>%1 kann nicht zum Verschieben ausgewählt werden (%2).</translation>
    </message>
    <message>
        <source>No findings: run a scan first.</source>
        <translation>Keine Ergebnisse: Zuerst einen Suchlauf starten.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln groups</source>
        <translation>
            <numerusform>%Ln Gruppe</numerusform>
            <numerusform>%Ln Gruppen</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2 shown</source>
        <translation>%1 von %2 angezeigt</translation>
    </message>
    <message numerus="yes">
        <source>%Ln files chosen to move</source>
        <translation>
            <numerusform>%Ln Datei gewählt</numerusform>
            <numerusform>%Ln Dateien gewählt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln groups now keep</source>
        <translation>
            <numerusform>%Ln Gruppe behält jetzt</numerusform>
            <numerusform>%Ln Gruppen behalten jetzt</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 in %2.</source>
        <translation>%1 aus %2.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln groups now keep their file</source>
        <translation>
            <numerusform>%Ln Gruppe behält jetzt ihre Datei</numerusform>
            <numerusform>%Ln Gruppen behalten jetzt ihre Datei</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 in %2 is now kept.</source>
        <translation>%1 in %2 wird jetzt behalten.</translation>
    </message>
    <message>
        <source>%1 is now kept.</source>
        <translation>%1 wird jetzt behalten.</translation>
    </message>
    <message>
        <source>&lt;b style=&apos;font-size: 13px;&apos;&gt;Pairwick v1.0&lt;/b&gt;&lt;br&gt;Professional File Management Utility.&lt;br&gt;&lt;br&gt;Made by the Pairwick developers with the Qt toolkit, which is available under the LGPLv3.&lt;br&gt;&lt;br&gt;© 2026‧ The Pairwick developers. Pairwick is free software under the GNU General Public License, version 3 or later (GPL-3.0-or-later); it comes with NO WARRANTY.</source>
        <translation>&lt;b style=&apos;font-size: 13px;&apos;&gt;Pairwick v1.0&lt;/b&gt;&lt;br&gt;Professionelles Werkzeug zur Dateiverwaltung.&lt;br&gt;&lt;br&gt;Entwickelt von den Pairwick-Entwicklern mit dem Qt-Toolkit, das unter der LGPLv3 erhältlich ist.&lt;br&gt;&lt;br&gt;© 2026‧ Die Pairwick-Entwickler. Pairwick ist freie Software unter der GNU General Public License, Version 3 oder neuer (GPL-3.0-or-later); es wird OHNE JEGLICHE GEWÄHRLEISTUNG bereitgestellt.</translation>
    </message>
    <message>
        <source>&lt;b style=&apos;font-size: 13px;&apos;&gt;PWK Support&lt;/b&gt;&lt;br&gt;Need help or have a feature request?&lt;br&gt;&lt;span style=&apos;color: %2;&apos;&gt;%1&lt;/span&gt;&lt;br&gt;&lt;br&gt;We reply within 48 hours.</source>
        <translation>&lt;b style=&apos;font-size: 13px;&apos;&gt;PWK-Support&lt;/b&gt;&lt;br&gt;Hilfe nötig oder ein Funktionswunsch?&lt;br&gt;&lt;span style=&apos;color: %2;&apos;&gt;%1&lt;/span&gt;&lt;br&gt;&lt;br&gt;Wir antworten innerhalb von 48 Stunden.</translation>
    </message>
    <message>
        <source>Left picture</source>
        <translation>Linkes Bild</translation>
    </message>
    <message>
        <source>Right picture</source>
        <translation>Rechtes Bild</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wird geladen…</translation>
    </message>
    <message>
        <source>Cannot show this file:
</source>
        <translation>Diese Datei kann nicht angezeigt werden:
</translation>
    </message>
    <message numerus="yes">
        <source>%Ln folders protected</source>
        <translation>
            <numerusform>%Ln Ordner geschützt</numerusform>
            <numerusform>%Ln Ordner geschützt</numerusform>
        </translation>
    </message>
    <message>
        <source>No folder is protected</source>
        <translation>Kein Ordner ist geschützt</translation>
    </message>
    <message numerus="yes">
        <source>%Ln folders protected: </source>
        <translation>
            <numerusform>%Ln Ordner geschützt: </numerusform>
            <numerusform>%Ln Ordner geschützt: </numerusform>
        </translation>
    </message>
    <message>
        <source>The protected folders could not be kept for the next start (%1).</source>
        <translation>Die geschützten Ordner konnten nicht für den nächsten Start gespeichert werden (%1).</translation>
    </message>
    <message>
        <source>%1 cannot be protected: %2</source>
        <translation>%1 kann nicht geschützt werden: %2</translation>
    </message>
    <message>
        <source>%1 is protected already.</source>
        <translation>%1 ist bereits geschützt.</translation>
    </message>
    <message>
        <source>Protected Folders</source>
        <translation>Geschützte Ordner</translation>
    </message>
    <message>
        <source>Files in these folders are never moved or sent to the trash. A group keeps a file from them before any other, so the rest of the library is cleaned against them. Changes apply to the next scan.</source>
        <translation>Dateien in diesen Ordnern werden nie verschoben oder in den Papierkorb gelegt. Eine Gruppe behält vorrangig eine Datei aus diesen Ordnern, sodass der Rest der Sammlung mit ihnen als Maßstab bereinigt wird. Änderungen gelten ab dem nächsten Suchlauf.</translation>
    </message>
    <message>
        <source>Protected folders</source>
        <translation>Geschützte Ordner</translation>
    </message>
    <message>
        <source>Add Folder…</source>
        <translation>Ordner hinzufügen…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Duplicates</source>
        <translation>Duplikate</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Zur Prüfung</translation>
    </message>
    <message>
        <source>%1 into %2.</source>
        <translation>%1 nach %2 verschoben.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln duplicate files go</source>
        <translation>
            <numerusform>%Ln Duplikat wird</numerusform>
            <numerusform>%Ln Duplikate werden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln review files go</source>
        <translation>
            <numerusform>%Ln zu prüfende Datei wird</numerusform>
            <numerusform>%Ln zu prüfende Dateien werden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files moved successfully</source>
        <translation>
            <numerusform>%Ln Datei erfolgreich verschoben</numerusform>
            <numerusform>%Ln Dateien erfolgreich verschoben</numerusform>
        </translation>
    </message>
    <message>
        <source>No files were moved: the log could not be written: %1</source>
        <translation>Es wurden keine Dateien verschoben: Das Protokoll konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Move stopped after %1: %2. The log lists them: %3</source>
        <translation>Verschieben nach %1 angehalten: %2. Das Protokoll führt sie auf: %3</translation>
    </message>
    <message>
        <source>, but the full log could not be written (%1); %2 lists every moved file</source>
        <translation>, aber das vollständige Protokoll konnte nicht geschrieben werden (%1); %2 führt jede verschobene Datei auf</translation>
    </message>
    <message>
        <source>Moving files</source>
        <translation>Dateien werden verschoben</translation>
    </message>
    <message>
        <source>This Secure Delete action will send all detected duplicate and review files to the Recycle Bin.

You can restore them if needed.

Continue?</source>
        <translation>„Sicher löschen“ verschiebt alle gefundenen Duplikate und zu prüfenden Dateien in den Papierkorb.

Dort lassen sie sich bei Bedarf wiederherstellen.

Fortfahren?</translation>
    </message>
    <message>
        <source>%1 to the trash.</source>
        <translation>%1 in den Papierkorb verschoben.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln files go</source>
        <translation>
            <numerusform>%Ln Datei wird</numerusform>
            <numerusform>%Ln Dateien werden</numerusform>
        </translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Secure Delete failed: %1</source>
        <translation>„Sicher löschen“ fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Files sent to Recycle Bin.</source>
        <translation>Dateien in den Papierkorb verschoben.</translation>
    </message>
    <message>
        <source>Secure Delete stopped after %1: %2. The log lists them: %3</source>
        <translation>„Sicher löschen“ nach %1 angehalten: %2. Das Protokoll führt sie auf: %3</translation>
    </message>
    <message>
        <source>%1 of %2 could not be sent to Recycle Bin.</source>
        <translation>Nicht in den Papierkorb verschoben: %1 von %2.</translation>
    </message>
    <message>
        <source>Nothing was put back: %1</source>
        <translation>Nichts wurde zurückverschoben: %1</translation>
    </message>
    <message numerus="yes">
        <source>%Ln files put back.</source>
        <translation>
            <numerusform>%Ln Datei zurückverschoben.</numerusform>
            <numerusform>%Ln Dateien zurückverschoben.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln were already back where they were.</source>
        <translation>
            <numerusform>%Ln war bereits wieder an ihrem Platz.</numerusform>
            <numerusform>%Ln waren bereits wieder an ihrem Platz.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln incomplete copies left by a stopped run were removed.</source>
        <translation>
            <numerusform>%Ln unvollständige Kopie eines abgebrochenen Laufs wurde entfernt.</numerusform>
            <numerusform>%Ln unvollständige Kopien eines abgebrochenen Laufs wurden entfernt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files stay where they are</source>
        <translation>
            <numerusform>%Ln Datei bleibt, wo sie ist</numerusform>
            <numerusform>%Ln Dateien bleiben, wo sie sind</numerusform>
        </translation>
    </message>
    <message>
        <source> The undo stopped: %1</source>
        <translation> Das Rückgängigmachen wurde abgebrochen: %1</translation>
    </message>
    <message>
        <source>Sending files to Recycle Bin</source>
        <translation>Dateien werden in den Papierkorb verschoben</translation>
    </message>
    <message>
        <source>%1... %2 of %3</source>
        <translation>%1… %2 von %3</translation>
    </message>
    <message>
        <source>Stopping after the current file... Please wait.</source>
        <translation>Anhalten nach der aktuellen Datei… Bitte warten.</translation>
    </message>
    <message>
        <source>Putting files back</source>
        <translation>Dateien werden zurückverschoben</translation>
    </message>
    <message>
        <source>Scanning: 0</source>
        <translation>Durchsucht: 0</translation>
    </message>
    <message>
        <source>Analyzing Duplicates: 0</source>
        <translation>Duplikate werden analysiert: 0</translation>
    </message>
    <message>
        <source>Analyzing Review: 0</source>
        <translation>Prüffälle werden analysiert: 0</translation>
    </message>
    <message>
        <source>Duplicates Found: 0</source>
        <translation>Gefundene Duplikate: 0</translation>
    </message>
    <message>
        <source>Review Required: 0</source>
        <translation>Prüfung nötig: 0</translation>
    </message>
    <message>
        <source>Analyzing image signatures...</source>
        <translation>Bildsignaturen werden analysiert…</translation>
    </message>
    <message>
        <source>Comparing images... This may take a moment.</source>
        <translation>Bilder werden verglichen… Das kann einen Moment dauern.</translation>
    </message>
    <message>
        <source>Finalizing results...</source>
        <translation>Ergebnisse werden fertiggestellt…</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Kein Ordner ausgewählt</translation>
    </message>
    <message>
        <source>Scanning...</source>
        <translation>Wird durchsucht…</translation>
    </message>
    <message>
        <source>Reading images...</source>
        <translation>Bilder werden gelesen…</translation>
    </message>
    <message>
        <source>Scanning: %1/%2</source>
        <translation>Durchsucht: %1/%2</translation>
    </message>
    <message>
        <source>Analyzing: %1/%2</source>
        <translation>Analysiert: %1/%2</translation>
    </message>
    <message>
        <source>Analyzing Duplicates: %1</source>
        <translation>Duplikate werden analysiert: %1</translation>
    </message>
    <message>
        <source>Analyzing Review: %1</source>
        <translation>Prüffälle werden analysiert: %1</translation>
    </message>
    <message>
        <source>Stopping scan... Please wait.</source>
        <translation>Suchlauf wird angehalten… Bitte warten.</translation>
    </message>
    <message>
        <source>Found: </source>
        <translation>Gefunden: </translation>
    </message>
    <message numerus="yes">
        <source>%Ln Images</source>
        <translation>
            <numerusform>%Ln Bild</numerusform>
            <numerusform>%Ln Bilder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln Videos</source>
        <translation>
            <numerusform>%Ln Video</numerusform>
            <numerusform>%Ln Videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln Audio Files</source>
        <translation>
            <numerusform>%Ln Audiodatei</numerusform>
            <numerusform>%Ln Audiodateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files skipped</source>
        <translation>
            <numerusform>%Ln Datei übersprungen</numerusform>
            <numerusform>%Ln Dateien übersprungen</numerusform>
        </translation>
    </message>
    <message>
        <source>

Skipped Files Log at: </source>
        <translation>

Protokoll der übersprungenen Dateien: </translation>
    </message>
    <message>
        <source>Scan Aborted by User</source>
        <translation>Suchlauf vom Benutzer abgebrochen</translation>
    </message>
    <message>
        <source>No files found to scan</source>
        <translation>Keine Dateien zum Durchsuchen gefunden</translation>
    </message>
    <message>
        <source>Duplicates Found: %1</source>
        <translation>Gefundene Duplikate: %1</translation>
    </message>
    <message>
        <source>Review Required: %1</source>
        <translation>Prüfung nötig: %1</translation>
    </message>
    <message>
        <source>Analyzed Files: %1/%1</source>
        <translation>Analysierte Dateien: %1/%1</translation>
    </message>
    <message>
        <source>Analyzed Duplicates: %1</source>
        <translation>Analysierte Duplikate: %1</translation>
    </message>
    <message>
        <source>Analyzed Review: %1</source>
        <translation>Analysierte Prüffälle: %1</translation>
    </message>
    <message>
        <source>Scan Completed</source>
        <translation>Suchlauf abgeschlossen</translation>
    </message>
    <message>
        <source>Scan failed: %1</source>
        <translation>Suchlauf fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Strict</source>
        <translation>Streng</translation>
    </message>
    <message>
        <source>Balanced</source>
        <translation>Ausgewogen</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>Ähnlich</translation>
    </message>
    <message>
        <source>Broad</source>
        <translation>Weit</translation>
    </message>
    <message numerus="yes">
        <source>%Ln files were left because they changed since the scan</source>
        <translation>
            <numerusform>%Ln Datei wurde übergangen, weil sie sich seit dem Suchlauf geändert hat</numerusform>
            <numerusform>%Ln Dateien wurden übergangen, weil sie sich seit dem Suchlauf geändert haben</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files were left because they are the kept file itself</source>
        <translation>
            <numerusform>%Ln Datei wurde übergangen, weil sie selbst die behaltene Datei ist</numerusform>
            <numerusform>%Ln Dateien wurden übergangen, weil sie jeweils selbst die behaltene Datei sind</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files were left because the file kept in their place changed since the scan</source>
        <translation>
            <numerusform>%Ln Datei wurde übergangen, weil sich die an ihrer Stelle behaltene Datei seit dem Suchlauf geändert hat</numerusform>
            <numerusform>%Ln Dateien wurden übergangen, weil sich die an ihrer Stelle behaltene Datei seit dem Suchlauf geändert hat</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files were left because they are in a protected folder</source>
        <translation>
            <numerusform>%Ln Datei wurde übergangen, weil sie in einem geschützten Ordner liegt</numerusform>
            <numerusform>%Ln Dateien wurden übergangen, weil sie in einem geschützten Ordner liegen</numerusform>
        </translation>
    </message>
    <message>
        <source>ABOUT</source>
        <translation>ÜBER</translation>
    </message>
    <message>
        <source>SUPPORT</source>
        <translation>SUPPORT</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Folder to clean</source>
        <translation>Zu bereinigender Ordner</translation>
    </message>
    <message>
        <source>Select folder to clean...</source>
        <translation>Zu bereinigenden Ordner auswählen…</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Protected Folders…</source>
        <translation>Geschützte Ordner…</translation>
    </message>
    <message>
        <source>Folders whose files are never moved or trashed</source>
        <translation>Ordner, deren Dateien nie verschoben oder in den Papierkorb gelegt werden</translation>
    </message>
    <message>
        <source>Cleaning Level</source>
        <translation>Bereinigungsstufe</translation>
    </message>
    <message>
        <source>Also find resized copies</source>
        <translation>Auch Kopien in anderer Größe finden</translation>
    </message>
    <message>
        <source>Compare every picture with every other, whatever its size or shape, to find web versions, thumbnails and re-sent copies. The picture with more pixels is kept.</source>
        <translation>Jedes Bild mit jedem anderen vergleichen, unabhängig von Größe und Seitenverhältnis, um Web-Versionen, Vorschaubilder und erneut versendete Kopien zu finden. Das Bild mit mehr Pixeln wird behalten.</translation>
    </message>
    <message>
        <source>Also find re-encoded videos</source>
        <translation>Auch neu kodierte Videos finden</translation>
    </message>
    <message>
        <source>Start Scan</source>
        <translation>Suchlauf starten</translation>
    </message>
    <message>
        <source>Stop Scan</source>
        <translation>Suchlauf stoppen</translation>
    </message>
    <message>
        <source>Scan progress</source>
        <translation>Fortschritt des Suchlaufs</translation>
    </message>
    <message>
        <source>Clear Results</source>
        <translation>Ergebnisse leeren</translation>
    </message>
    <message>
        <source>Review Findings</source>
        <translation>Ergebnisse prüfen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message numerus="yes">
        <source> %1 (%2: %3). The undo log lists them: %4</source>
        <translation>
            <numerusform> %1 (%2: %3). Das Rückgängig-Protokoll führt sie auf: %4</numerusform>
            <numerusform> %1 (%2: %3). Das Rückgängig-Protokoll führt sie auf: %4</numerusform>
        </translation>
    </message>
    <message>
        <source>kept</source>
        <translation>behalten</translation>
    </message>
    <message>
        <source>stays: in a protected folder</source>
        <translation>bleibt: in einem geschützten Ordner</translation>
    </message>
    <message>
        <source>stays: your choice</source>
        <translation>bleibt: Ihre Wahl</translation>
    </message>
    <message>
        <source>another file kept: your choice</source>
        <translation>andere Datei behalten: Ihre Wahl</translation>
    </message>
    <message>
        <source>looks alike: for review</source>
        <translation>sieht ähnlich aus: zur Prüfung</translation>
    </message>
    <message>
        <source>not read</source>
        <translation>nicht gelesen</translation>
    </message>
    <message>
        <source>the kept file is in a protected folder</source>
        <translation>die behaltene Datei liegt in einem geschützten Ordner</translation>
    </message>
    <message>
        <source>fewer pixels</source>
        <translation>weniger Pixel</translation>
    </message>
    <message>
        <source>more pixels, but displaced</source>
        <translation>mehr Pixel, aber verdrängt</translation>
    </message>
    <message>
        <source>shorter</source>
        <translation>kürzer</translation>
    </message>
    <message>
        <source>longer, but displaced</source>
        <translation>länger, aber verdrängt</translation>
    </message>
    <message>
        <source>newer</source>
        <translation>neuer</translation>
    </message>
    <message>
        <source>older, but displaced</source>
        <translation>älter, aber verdrängt</translation>
    </message>
    <message>
        <source>smaller file</source>
        <translation>kleinere Datei</translation>
    </message>
    <message>
        <source>larger file, but displaced</source>
        <translation>größere Datei, aber verdrängt</translation>
    </message>
    <message>
        <source>the same file</source>
        <translation>dieselbe Datei</translation>
    </message>
    <message>
        <source>another format</source>
        <translation>anderes Format</translation>
    </message>
    <message>
        <source>another format, newer</source>
        <translation>anderes Format, neuer</translation>
    </message>
    <message>
        <source>another format, older, but displaced</source>
        <translation>anderes Format, älter, aber verdrängt</translation>
    </message>
    <message>
        <source>another format, no camera data</source>
        <translation>anderes Format, ohne Kameradaten</translation>
    </message>
    <message>
        <source>moved to %1</source>
        <translation>verschoben nach %1</translation>
    </message>
    <message>
        <source>%1 (%2 against %3)</source>
        <translation>%1 (%2 gegenüber %3)</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>ordner</translation>
    </message>
    <message>
        <source>no camera data</source>
        <translation>ohne Kameradaten</translation>
    </message>
    <message>
        <source>camera data, but displaced</source>
        <translation>Kameradaten, aber verdrängt</translation>
    </message>
    <message>
        <source>Decode a few frames of each video to find the same clip at another size, bitrate or codec, or with bars added. The video with the most picture inside its bars is kept, then the longer one.</source>
        <translation>Einige Einzelbilder jedes Videos dekodieren, um denselben Clip in anderer Größe, Bitrate oder mit anderem Codec oder mit hinzugefügten Balken zu finden. Das Video mit dem meisten Bild innerhalb seiner Balken wird behalten, dann das längere.</translation>
    </message>
</context>
</TS>
