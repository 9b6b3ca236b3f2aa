<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BackupApplication</name>
    <message>
        <source>You can not backup a parent of the target folder.</source>
        <translation>Ein übergeordneter Ordner des Zielordners kann nicht gesichert werden.</translation>
    </message>
    <message>
        <source>A folder containing this source is already in the backup list.</source>
        <translation>Ein Ordner, der diese Quelle enthält, steht bereits in der Sicherungsliste.</translation>
    </message>
    <message>
        <source>A subfolder of this folder is already in the backup list.
Please remove it before adding this source.</source>
        <translation>Ein Unterordner dieses Ordners steht bereits in der Sicherungsliste.
Bitte entfernen Sie ihn, bevor Sie diese Quelle hinzufügen.</translation>
    </message>
    <message>
        <source>This source has the same name as another source in the backup list.
Please change the name of this folder to backup it.</source>
        <translation>Diese Quelle hat denselben Namen wie eine andere Quelle in der Sicherungsliste.
Bitte benennen Sie den Ordner um, damit er gesichert werden kann.</translation>
    </message>
    <message>
        <source>Several source folders could not be added to the list. Remember that a source folder cannot contain another source folder.</source>
        <translation>Mehrere Quellordner konnten nicht hinzugefügt werden. Ein Quellordner darf keinen anderen Quellordner enthalten.</translation>
    </message>
    <message>
        <source>Are you sure you want to quit?
If you quit the program now,
your data will not be saved.</source>
        <translation>Möchten Sie das Programm wirklich beenden?
Wenn Sie jetzt beenden,
werden Ihre Daten nicht gesichert.</translation>
    </message>
    <message>
        <source>Please select at least one file you want to backup !</source>
        <translation>Bitte wählen Sie mindestens eine Datei zum Sichern aus!</translation>
    </message>
    <message>
        <source>The target folder is not accessible!</source>
        <translation>Der Zielordner ist nicht erreichbar!</translation>
    </message>
    <message>
        <source>Please select the name of the backup folder !</source>
        <translation>Bitte wählen Sie den Namen des Sicherungsordners!</translation>
    </message>
</context>
<context>
    <name>QFile</name>
    <message>
        <source>No such file or directory</source>
        <translation>Datei oder Verzeichnis nicht gefunden</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Keine Berechtigung</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Zu viele offene Dateien</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>Kein Speicherplatz mehr auf dem Gerät</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>-MyBackup-</source>
        <comment>This is the default backup folder name. Keep the &apos;-&apos;.</comment>
        <translation>-Sicherung-</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>Could not open file for reading: %1</source>
        <translation>Datei konnte nicht zum Lesen geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Could not read file: %1</source>
        <translation>Datei konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The file changed while it was copied</source>
        <translation>Die Datei wurde während des Kopierens geändert</translation>
    </message>
    <message>
        <source>Target folder is not available</source>
        <translation>Zielordner ist nicht verfügbar</translation>
    </message>
    <message>
        <source>Target folder creation failed</source>
        <translation>Zielordner konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>Source folder moved or inexistant.</source>
        <translation>Quellordner verschoben oder nicht vorhanden.</translation>
    </message>
    <message>
        <source>Could not open folder for reading: %1</source>
        <translation>Ordner konnte nicht zum Lesen geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Could not create folder: %1</source>
        <translation>Ordner konnte nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>Could not open file for writing: %1</source>
        <translation>Datei konnte nicht zum Schreiben geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Could not copy folder: %1</source>
        <translation>Ordner konnte nicht kopiert werden: %1</translation>
    </message>
    <message>
        <source>It is where the backup is written</source>
        <translation>Die Sicherung wird dort hineingeschrieben</translation>
    </message>
    <message>
        <source>It would copy a folder into itself</source>
        <translation>Ein Ordner würde in sich selbst kopiert</translation>
    </message>
    <message>
        <source>Could not create symbolic link: %1</source>
        <translation>Symbolischer Link konnte nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>Could not create special file: %1</source>
        <translation>Spezialdatei konnte nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>Could not write file: %1</source>
        <translation>Datei konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Error copying file resources. You may have to reformat your destination volume to HFS+.</source>
        <translation>Fehler beim Kopieren der Dateiressourcen. Eventuell müssen Sie das Zielvolume mit HFS+ neu formatieren.</translation>
    </message>
    <message>
        <source>The disk may not hold the copy under its name: %1</source>
        <translation>Die Kopie ist unter ihrem Namen möglicherweise nicht auf dem Datenträger: %1</translation>
    </message>
    <message>
        <source>The copy stopped: the disk takes no more writes: %1</source>
        <translation>Das Kopieren wurde beendet: Der Datenträger nimmt keine Schreibvorgänge mehr an: %1</translation>
    </message>
    <message>
        <source>Its hidden copy %1 could not be removed: %2</source>
        <translation>Ihre versteckte Kopie %1 konnte nicht entfernt werden: %2</translation>
    </message>
</context>
<context>
    <name>alertForm</name>
    <message>
        <source>alertForm</source>
        <translation>alertForm</translation>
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
        <source>This is a long alert message to test the text placement and how it will fit in the control.</source>
        <translation>Dies ist eine lange Meldung, an der geprüft wird, wie der Text angeordnet ist und ob er in das Feld passt.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
</context>
<context>
    <name>backupInProgressForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <source>&lt;b&gt;Backup in progress...&lt;/b&gt;</source>
        <translation>&lt;b&gt;Sicherung läuft...&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel?</source>
        <translation>Möchten Sie wirklich abbrechen?</translation>
    </message>
</context>
<context>
    <name>completeSuccessForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&lt;b&gt;Backup successfully completed. &lt;/b&gt;&lt;br&gt;
&lt;br&gt;
&lt;br&gt;
Click Quit to close Tolva Backup.&lt;br&gt;
&lt;br&gt;
Each time you need to backup files, press Ctrl + s from your desktop or click Tolva desktop icon.</source>
        <translation>&lt;b&gt;Sicherung erfolgreich abgeschlossen. &lt;/b&gt;&lt;br&gt;
&lt;br&gt;
&lt;br&gt;
Klicken Sie auf Beenden, um Tolva Backup zu schließen.&lt;br&gt;
&lt;br&gt;
Wann immer Sie Dateien sichern möchten, drücken Sie auf dem Desktop Strg + s oder klicken Sie auf das Tolva-Symbol auf dem Desktop.</translation>
    </message>
</context>
<context>
    <name>completeWithErrorsForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&lt;b&gt;Backup completed with some errors.&lt;br&gt;
Click Check report to see the list of errors.&lt;/b&gt;&lt;br&gt;
&lt;br&gt;
Click Quit to close Tolva Backup.&lt;br&gt;
&lt;br&gt;
Each time you need to backup files, press Ctrl + s from your desktop or click Tolva desktop icon.</source>
        <translation>&lt;b&gt;Sicherung mit Fehlern abgeschlossen.&lt;br&gt;
Klicken Sie auf Bericht anzeigen, um die Liste der Fehler zu sehen.&lt;/b&gt;&lt;br&gt;
&lt;br&gt;
Klicken Sie auf Beenden, um Tolva Backup zu schließen.&lt;br&gt;
&lt;br&gt;
Wann immer Sie Dateien sichern möchten, drücken Sie auf dem Desktop Strg + s oder klicken Sie auf das Tolva-Symbol auf dem Desktop.</translation>
    </message>
    <message>
        <source>Check report</source>
        <translation>Bericht anzeigen</translation>
    </message>
</context>
<context>
    <name>customizeForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>( not to translate ) Tolva Drive (E:/)</source>
        <translation>( not to translate ) Tolva Drive (E:/)</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>(not to translate) My Documents</source>
        <translation>(not to translate) My Documents</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Files and Folders to backup:</source>
        <translation>Zu sichernde Dateien und Ordner:</translation>
    </message>
    <message>
        <source>Backup folder name:</source>
        <translation>Name des Sicherungsordners:</translation>
    </message>
    <message>
        <source>Target folder (backup location):</source>
        <translation>Zielordner (Ort der Sicherung):</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Ändern...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Backup Now</source>
        <translation>Jetzt sichern</translation>
    </message>
    <message>
        <source>Choose sources to backup.</source>
        <translation>Wählen Sie die zu sichernden Quellen.</translation>
    </message>
    <message>
        <source>Choose a target folder.</source>
        <translation>Wählen Sie einen Zielordner.</translation>
    </message>
</context>
<context>
    <name>errorReportForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Error Description:</source>
        <translation>Fehlerbeschreibung:</translation>
    </message>
    <message>
        <source>(not to translate) (error)</source>
        <translation>(not to translate) (error)</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Select a file in the list below to display error for this file.</source>
        <translation>Wählen Sie unten eine Datei aus, um ihren Fehler anzuzeigen.</translation>
    </message>
</context>
<context>
    <name>mainForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Back up:</source>
        <translation>Sichern:</translation>
    </message>
    <message>
        <source>( not to translate ) yymmddMyDocuments_1</source>
        <translation>( not to translate ) yymmddMyDocuments_1</translation>
    </message>
    <message>
        <source>( not to translate ) My Documents</source>
        <translation>( not to translate ) My Documents</translation>
    </message>
    <message>
        <source>( not to translate ) Tolva HDD</source>
        <translation>( not to translate ) Tolva HDD</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Anpassen</translation>
    </message>
    <message>
        <source>Multiple sources</source>
        <translation>Mehrere Quellen</translation>
    </message>
</context>
<context>
    <name>nodriveForm</name>
    <message>
        <source>nodriveform</source>
        <translation>nodriveform</translation>
    </message>
    <message>
        <source>No external disk has been detected. Please connect a disk to your computer and click &quot;Retry&quot;.</source>
        <translation>Es wurde keine externe Festplatte gefunden. Bitte schließen Sie eine Festplatte an den Computer an und klicken Sie auf „Wiederholen“.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
</context>
<context>
    <name>preparingForm</name>
    <message>
        <source>preparingForm</source>
        <translation>preparingForm</translation>
    </message>
    <message>
        <source>&lt;b&gt;Preparing for backup...&lt;/b&gt;</source>
        <translation>&lt;b&gt;Vorbereitung läuft...&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>splashForm</name>
    <message>
        <source>splashForm</source>
        <translation>splashForm</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;p align=&quot;center&quot;&gt;Welcome to&lt;br&gt;Tolva Backup Software&lt;/p&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;&lt;p align=&quot;center&quot;&gt;Willkommen bei&lt;br&gt;Tolva Backup&lt;/p&gt;&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>targetFullDeleteCustomForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Delete and Backup</source>
        <translation>Löschen und sichern</translation>
    </message>
    <message>
        <source>Space to free:</source>
        <translation>Freizugeben:</translation>
    </message>
    <message>
        <source>xxx MB</source>
        <translation>xxx MB</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Select the folders you want to delete:</source>
        <translation>Wählen Sie die zu löschenden Ordner aus:</translation>
    </message>
    <message>
        <source>Total size:</source>
        <translation>Gesamtgröße:</translation>
    </message>
    <message>
        <source>If you want to delete files or folders other than your old backup folders click on the &quot;Browse&quot; button.</source>
        <translation>Um andere Dateien oder Ordner als Ihre alten Sicherungen zu löschen, klicken Sie auf „Durchsuchen“.</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
</context>
<context>
    <name>targetFullDeleteErrorForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Delete and Backup</source>
        <translation>Löschen und sichern</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>&lt;b&gt;Unable to delete the following files.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Die folgenden Dateien konnten nicht gelöscht werden.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please delete these files and click &quot;Delete and Backup&quot;.</source>
        <translation>Bitte löschen Sie diese Dateien und klicken Sie auf „Löschen und sichern“.</translation>
    </message>
</context>
<context>
    <name>targetFullDeleteForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Click &quot;Delete and Backup&quot; to continue&lt;br&gt;
or &quot;Customize&quot; to select the folders you want to delete.</source>
        <translation>Klicken Sie auf „Löschen und sichern“, um fortzufahren,&lt;br&gt;
oder auf „Anpassen“, um die zu löschenden Ordner zu wählen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Anpassen</translation>
    </message>
    <message>
        <source>Delete and Backup</source>
        <translation>Löschen und sichern</translation>
    </message>
    <message>
        <source>&lt;b&gt;Your external hard disk drive is full, the backup can not complete.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Ihre externe Festplatte ist voll, keine Sicherung möglich.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>We recommend to delete your oldest backup folders to free space.</source>
        <translation>Wir empfehlen, Ihre ältesten Sicherungsordner zu löschen, um Platz freizugeben.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>size</source>
        <translation>Größe</translation>
    </message>
</context>
<context>
    <name>targetFullDeleteInProgressForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Deletion in progress...&lt;/b&gt;</source>
        <translation>&lt;b&gt;Löschen läuft...&lt;/b&gt;</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel?</source>
        <translation>Möchten Sie wirklich abbrechen?</translation>
    </message>
</context>
<context>
    <name>targetFullNewDriveForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>The system needs xxxxxxx to complete the backup.</source>
        <translation>Für die Sicherung werden noch xxxxxxx benötigt.</translation>
    </message>
    <message>
        <source>&lt;b&gt;Your external hard disk drive is full, the backup can not complete.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Ihre externe Festplatte ist voll, keine Sicherung möglich.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please free space or insert another Hard Disk Drive, then click &quot;Retry&quot;.</source>
        <translation>Bitte geben Sie Speicherplatz frei oder schließen Sie eine andere Festplatte an und klicken Sie dann auf „Wiederholen“.</translation>
    </message>
    <message>
        <source>The system needs %1 to complete the backup.</source>
        <translation>Für die Sicherung werden noch %1 benötigt.</translation>
    </message>
</context>
<context>
    <name>targetFullPrepareForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Sicherungsprogramm</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Your external hard disk drive is full, the backup can not complete.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Ihre externe Festplatte ist voll, keine Sicherung möglich.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please wait, the system is computing the space to free...</source>
        <translation>Bitte warten, der freizugebende Platz wird berechnet...</translation>
    </message>
</context>
</TS>
