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
</context>
<context>
    <name>QObject</name>
    <message>
        <source>-MyBackup-</source>
        <comment>This is the default backup folder name. Keep the &apos;-&apos;.</comment>
        <translation>-MeineSicherung-</translation>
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
</context>
</TS>
