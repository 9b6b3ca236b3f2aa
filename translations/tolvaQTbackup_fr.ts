<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>BackupApplication</name>
    <message>
        <source>Please select at least one file you want to backup !</source>
        <translation>Veuillez sélectionner au moins un fichier à sauvegarder&#xa0;!</translation>
    </message>
    <message>
        <source>The target folder is not accessible!</source>
        <translation>Le dossier cible n’est pas accessible&#xa0;!</translation>
    </message>
    <message>
        <source>Please select the name of the backup folder !</source>
        <translation>Veuillez choisir le nom du dossier de sauvegarde&#xa0;!</translation>
    </message>
    <message>
        <source>Are you sure you want to quit?
If you quit the program now,
your data will not be saved.</source>
        <translation>Voulez-vous vraiment quitter&#xa0;?
Si vous quittez le programme maintenant,
vos données ne seront pas sauvegardées.</translation>
    </message>
    <message>
        <source>You can not backup a parent of the target folder.</source>
        <translation>Impossible de sauvegarder un dossier parent du dossier cible.</translation>
    </message>
    <message>
        <source>A folder containing this source is already in the backup list.</source>
        <translation>Un dossier contenant cette source figure déjà dans la liste de sauvegarde.</translation>
    </message>
    <message>
        <source>A subfolder of this folder is already in the backup list.
Please remove it before adding this source.</source>
        <translation>Un sous-dossier de ce dossier figure déjà dans la liste de sauvegarde.
Veuillez le retirer avant d’ajouter cette source.</translation>
    </message>
    <message>
        <source>This source has the same name as another source in the backup list.
Please change the name of this folder to backup it.</source>
        <translation>Cette source porte le même nom qu’une autre source de la liste de sauvegarde.
Veuillez renommer ce dossier pour pouvoir le sauvegarder.</translation>
    </message>
    <message>
        <source>Several source folders could not be added to the list. Remember that a source folder cannot contain another source folder.</source>
        <translation>Plusieurs dossiers sources n’ont pas pu être ajoutés à la liste. Un dossier source ne peut pas contenir un autre dossier source.</translation>
    </message>
</context>
<context>
    <name>QFile</name>
    <message>
        <source>No such file or directory</source>
        <translation>Aucun fichier ou dossier de ce nom</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Permission refusée</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Trop de fichiers ouverts</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>Plus d’espace disponible sur le périphérique</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not open file for reading: %1</source>
        <translation>Impossible d’ouvrir le fichier en lecture&#xa0;: %1</translation>
    </message>
    <message>
        <source>Could not read file: %1</source>
        <translation>Impossible de lire le fichier&#xa0;: %1</translation>
    </message>
    <message>
        <source>The file changed while it was copied</source>
        <translation>Le fichier a changé pendant sa copie</translation>
    </message>
    <message>
        <source>Target folder is not available</source>
        <translation>Le dossier cible n’est pas disponible</translation>
    </message>
    <message>
        <source>Target folder creation failed</source>
        <translation>La création du dossier cible a échoué</translation>
    </message>
    <message>
        <source>Source folder moved or inexistant.</source>
        <translation>Dossier source déplacé ou inexistant.</translation>
    </message>
    <message>
        <source>Could not open folder for reading: %1</source>
        <translation>Impossible d’ouvrir le dossier en lecture&#xa0;: %1</translation>
    </message>
    <message>
        <source>Could not create folder: %1</source>
        <translation>Impossible de créer le dossier&#xa0;: %1</translation>
    </message>
    <message>
        <source>Could not open file for writing: %1</source>
        <translation>Impossible d’ouvrir le fichier en écriture&#xa0;: %1</translation>
    </message>
    <message>
        <source>Could not copy folder: %1</source>
        <translation>Impossible de copier le dossier&#xa0;: %1</translation>
    </message>
    <message>
        <source>It is where the backup is written</source>
        <translation>C’est là que la sauvegarde est écrite</translation>
    </message>
    <message>
        <source>It would copy a folder into itself</source>
        <translation>Cela copierait un dossier dans lui-même</translation>
    </message>
    <message>
        <source>Could not create symbolic link: %1</source>
        <translation>Impossible de créer le lien symbolique&#xa0;: %1</translation>
    </message>
    <message>
        <source>Could not create special file: %1</source>
        <translation>Impossible de créer le fichier spécial&#xa0;: %1</translation>
    </message>
    <message>
        <source>Could not write file: %1</source>
        <translation>Impossible d’écrire le fichier&#xa0;: %1</translation>
    </message>
    <message>
        <source>Error copying file resources. You may have to reformat your destination volume to HFS+.</source>
        <translation>Erreur lors de la copie des ressources du fichier. Vous devrez peut-être reformater le volume de destination en HFS+.</translation>
    </message>
    <message>
        <source>B</source>
        <translation>o</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Ko</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>To</translation>
    </message>
    <message>
        <source>-MyBackup-</source>
        <comment>This is the default backup folder name. Keep the &apos;-&apos;.</comment>
        <translation>-Sauvegarde-</translation>
    </message>
    <message>
        <source>The disk may not hold the copy under its name: %1</source>
        <translation>La copie n’est peut-être pas sur le disque sous son nom&#xa0;: %1</translation>
    </message>
    <message>
        <source>The copy stopped: the disk takes no more writes: %1</source>
        <translation>La copie s’est arrêtée&#xa0;: le disque n’accepte plus d’écriture&#xa0;: %1</translation>
    </message>
    <message>
        <source>Its hidden copy %1 could not be removed: %2</source>
        <translation>Sa copie cachée %1 n’a pas pu être supprimée&#xa0;: %2</translation>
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
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>This is a long alert message to test the text placement and how it will fit in the control.</source>
        <translation>Ceci est un long message d’alerte pour vérifier la place du texte et la façon dont il tient dans la boîte.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
</context>
<context>
    <name>backupInProgressForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Fichier&#xa0;:</translation>
    </message>
    <message>
        <source>&lt;b&gt;Backup in progress...&lt;/b&gt;</source>
        <translation>&lt;b&gt;Sauvegarde en cours...&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel?</source>
        <translation>Voulez-vous vraiment annuler&#xa0;?</translation>
    </message>
</context>
<context>
    <name>completeSuccessForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>&lt;b&gt;Backup successfully completed. &lt;/b&gt;&lt;br&gt;
&lt;br&gt;
&lt;br&gt;
Click Quit to close Tolva Backup.&lt;br&gt;
&lt;br&gt;
Each time you need to backup files, press Ctrl + s from your desktop or click Tolva desktop icon.</source>
        <translation>&lt;b&gt;Sauvegarde terminée avec succès. &lt;/b&gt;&lt;br&gt;
&lt;br&gt;
&lt;br&gt;
Cliquez sur Quitter pour fermer Tolva Backup.&lt;br&gt;
&lt;br&gt;
Chaque fois que vous voulez sauvegarder des fichiers, appuyez sur Ctrl + s depuis votre bureau ou cliquez sur l’icône Tolva du bureau.</translation>
    </message>
</context>
<context>
    <name>completeWithErrorsForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>&lt;b&gt;Backup completed with some errors.&lt;br&gt;
Click Check report to see the list of errors.&lt;/b&gt;&lt;br&gt;
&lt;br&gt;
Click Quit to close Tolva Backup.&lt;br&gt;
&lt;br&gt;
Each time you need to backup files, press Ctrl + s from your desktop or click Tolva desktop icon.</source>
        <translation>&lt;b&gt;Sauvegarde terminée avec des erreurs.&lt;br&gt;
Cliquez sur Voir le rapport pour afficher la liste des erreurs.&lt;/b&gt;&lt;br&gt;
&lt;br&gt;
Cliquez sur Quitter pour fermer Tolva Backup.&lt;br&gt;
&lt;br&gt;
Chaque fois que vous voulez sauvegarder des fichiers, appuyez sur Ctrl + s depuis votre bureau ou cliquez sur l’icône Tolva du bureau.</translation>
    </message>
    <message>
        <source>Check report</source>
        <translation>Voir le rapport</translation>
    </message>
</context>
<context>
    <name>customizeForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>( not to translate ) Tolva Drive (E:/)</source>
        <translation>( not to translate ) Tolva Drive (E:/)</translation>
    </message>
    <message>
        <source>file</source>
        <translation>fichier</translation>
    </message>
    <message>
        <source>size</source>
        <translation>taille</translation>
    </message>
    <message>
        <source>(not to translate) My Documents</source>
        <translation>(not to translate) My Documents</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Files and Folders to backup:</source>
        <translation>Fichiers et dossiers à sauvegarder&#xa0;:</translation>
    </message>
    <message>
        <source>Backup folder name:</source>
        <translation>Nom du dossier de sauvegarde&#xa0;:</translation>
    </message>
    <message>
        <source>Target folder (backup location):</source>
        <translation>Dossier cible (emplacement de la sauvegarde)&#xa0;:</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Modifier...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Ajouter...</translation>
    </message>
    <message>
        <source>Backup Now</source>
        <translation>Sauvegarder</translation>
    </message>
    <message>
        <source>Choose sources to backup.</source>
        <translation>Choisissez les sources à sauvegarder.</translation>
    </message>
    <message>
        <source>Choose a target folder.</source>
        <translation>Choisissez un dossier cible.</translation>
    </message>
</context>
<context>
    <name>errorReportForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Error Description:</source>
        <translation>Description de l’erreur&#xa0;:</translation>
    </message>
    <message>
        <source>(not to translate) (error)</source>
        <translation>(not to translate) (error)</translation>
    </message>
    <message>
        <source>file</source>
        <translation>fichier</translation>
    </message>
    <message>
        <source>Select a file in the list below to display error for this file.</source>
        <translation>Sélectionnez un fichier dans la liste ci-dessous pour afficher son erreur.</translation>
    </message>
</context>
<context>
    <name>mainForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Back up:</source>
        <translation>Sauvegarder&#xa0;:</translation>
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
        <translation>Personnaliser</translation>
    </message>
    <message>
        <source>Multiple sources</source>
        <translation>Plusieurs sources</translation>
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
        <translation>Aucun disque externe n’a été détecté. Veuillez brancher un disque sur votre ordinateur et cliquer sur «&#xa0;Réessayer&#xa0;».</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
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
        <translation>&lt;b&gt;Préparation en cours...&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>&lt;b&gt;&lt;p align=&quot;center&quot;&gt;Bienvenue dans le&lt;br&gt;logiciel Tolva Backup&lt;/p&gt;&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>targetFullDeleteCustomForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Delete and Backup</source>
        <translation>Supprimer et sauvegarder</translation>
    </message>
    <message>
        <source>Space to free:</source>
        <translation>Espace à libérer&#xa0;:</translation>
    </message>
    <message>
        <source>xxx MB</source>
        <translation>xxx Mo</translation>
    </message>
    <message>
        <source>file</source>
        <translation>fichier</translation>
    </message>
    <message>
        <source>size</source>
        <translation>taille</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Select the folders you want to delete:</source>
        <translation>Sélectionnez les dossiers à supprimer&#xa0;:</translation>
    </message>
    <message>
        <source>Total size:</source>
        <translation>Taille totale&#xa0;:</translation>
    </message>
    <message>
        <source>If you want to delete files or folders other than your old backup folders click on the &quot;Browse&quot; button.</source>
        <translation>Pour supprimer d’autres fichiers ou dossiers que vos anciennes sauvegardes, cliquez sur «&#xa0;Parcourir&#xa0;».</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Parcourir...</translation>
    </message>
</context>
<context>
    <name>targetFullDeleteErrorForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Delete and Backup</source>
        <translation>Supprimer et sauvegarder</translation>
    </message>
    <message>
        <source>file</source>
        <translation>fichier</translation>
    </message>
    <message>
        <source>&lt;b&gt;Unable to delete the following files.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Impossible de supprimer les fichiers suivants.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please delete these files and click &quot;Delete and Backup&quot;.</source>
        <translation>Veuillez supprimer ces fichiers, puis cliquer sur «&#xa0;Supprimer et sauvegarder&#xa0;».</translation>
    </message>
</context>
<context>
    <name>targetFullDeleteForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Click &quot;Delete and Backup&quot; to continue&lt;br&gt;
or &quot;Customize&quot; to select the folders you want to delete.</source>
        <translation>Cliquez sur «&#xa0;Supprimer et sauvegarder&#xa0;» pour continuer&lt;br&gt;
ou sur «&#xa0;Personnaliser&#xa0;» pour choisir les dossiers à supprimer.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Personnaliser</translation>
    </message>
    <message>
        <source>Delete and Backup</source>
        <translation>Supprimer et sauvegarder</translation>
    </message>
    <message>
        <source>&lt;b&gt;Your external hard disk drive is full, the backup can not complete.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Votre disque externe est plein, la sauvegarde ne peut aboutir.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>We recommend to delete your oldest backup folders to free space.</source>
        <translation>Nous vous conseillons de supprimer vos plus anciens dossiers de sauvegarde pour libérer de l’espace.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>fichier</translation>
    </message>
    <message>
        <source>size</source>
        <translation>taille</translation>
    </message>
</context>
<context>
    <name>targetFullDeleteInProgressForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>&lt;b&gt;Deletion in progress...&lt;/b&gt;</source>
        <translation>&lt;b&gt;Suppression en cours...&lt;/b&gt;</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Fichier&#xa0;:</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel?</source>
        <translation>Voulez-vous vraiment annuler&#xa0;?</translation>
    </message>
</context>
<context>
    <name>targetFullNewDriveForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>The system needs xxxxxxx to complete the backup.</source>
        <translation>Le système a besoin de xxxxxxx pour terminer la sauvegarde.</translation>
    </message>
    <message>
        <source>&lt;b&gt;Your external hard disk drive is full, the backup can not complete.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Votre disque externe est plein, la sauvegarde ne peut aboutir.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please free space or insert another Hard Disk Drive, then click &quot;Retry&quot;.</source>
        <translation>Veuillez libérer de l’espace ou brancher un autre disque externe, puis cliquer sur «&#xa0;Réessayer&#xa0;».</translation>
    </message>
    <message>
        <source>The system needs %1 to complete the backup.</source>
        <translation>Le système a besoin de %1 pour terminer la sauvegarde.</translation>
    </message>
</context>
<context>
    <name>targetFullPrepareForm</name>
    <message>
        <source>Backup Software</source>
        <translation>Logiciel de sauvegarde</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>&lt;b&gt;Your external hard disk drive is full, the backup can not complete.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Votre disque externe est plein, la sauvegarde ne peut aboutir.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please wait, the system is computing the space to free...</source>
        <translation>Veuillez patienter, calcul de l’espace à libérer...</translation>
    </message>
</context>
</TS>
