<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Pairwick</name>
    <message numerus="yes">
        <source>%Ln files</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln groups</source>
        <translation>
            <numerusform>%Ln group</numerusform>
            <numerusform>%Ln groups</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files chosen to move</source>
        <translation>
            <numerusform>%Ln file chosen to move</numerusform>
            <numerusform>%Ln files chosen to move</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln groups now keep</source>
        <translation>
            <numerusform>%Ln group now keeps</numerusform>
            <numerusform>%Ln groups now keep</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln groups now keep their file</source>
        <translation>
            <numerusform>%Ln group now keeps its file</numerusform>
            <numerusform>%Ln groups now keep their file</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln folders protected</source>
        <translation>
            <numerusform>%Ln folder protected</numerusform>
            <numerusform>%Ln folders protected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln folders protected: </source>
        <translation>
            <numerusform>%Ln folder protected: </numerusform>
            <numerusform>%Ln folders protected: </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln duplicate files go</source>
        <translation>
            <numerusform>%Ln duplicate file goes</numerusform>
            <numerusform>%Ln duplicate files go</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln review files go</source>
        <translation>
            <numerusform>%Ln review file goes</numerusform>
            <numerusform>%Ln review files go</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files moved successfully</source>
        <translation>
            <numerusform>%Ln file moved successfully</numerusform>
            <numerusform>%Ln files moved successfully</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files go</source>
        <translation>
            <numerusform>%Ln file goes</numerusform>
            <numerusform>%Ln files go</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files put back.</source>
        <translation>
            <numerusform>%Ln file put back.</numerusform>
            <numerusform>%Ln files put back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln were already back where they were.</source>
        <translation>
            <numerusform>%Ln was already back where it was.</numerusform>
            <numerusform>%Ln were already back where they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln incomplete copies left by a stopped run were removed.</source>
        <translation>
            <numerusform>%Ln incomplete copy left by a stopped run was removed.</numerusform>
            <numerusform>%Ln incomplete copies left by a stopped run were removed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files stay where they are</source>
        <translation>
            <numerusform>%Ln file stays where it is</numerusform>
            <numerusform>%Ln files stay where they are</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln Images</source>
        <translation>
            <numerusform>%Ln Image</numerusform>
            <numerusform>%Ln Images</numerusform>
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
            <numerusform>%Ln Audio File</numerusform>
            <numerusform>%Ln Audio Files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files skipped</source>
        <translation>
            <numerusform>%Ln file skipped</numerusform>
            <numerusform>%Ln files skipped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files were left because they changed since the scan</source>
        <translation>
            <numerusform>%Ln file was left because it changed since the scan</numerusform>
            <numerusform>%Ln files were left because they changed since the scan</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files were left because they are the kept file itself</source>
        <translation>
            <numerusform>%Ln file was left because it is the kept file itself</numerusform>
            <numerusform>%Ln files were left because they are the kept file itself</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files were left because the file kept in their place changed since the scan</source>
        <translation>
            <numerusform>%Ln file was left because the file kept in its place changed since the scan</numerusform>
            <numerusform>%Ln files were left because the file kept in their place changed since the scan</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files were left because they are in a protected folder</source>
        <translation>
            <numerusform>%Ln file was left because it is in a protected folder</numerusform>
            <numerusform>%Ln files were left because they are in a protected folder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %1 (%2: %3). The undo log lists them: %4</source>
        <translation>
            <numerusform> %1 (%2: %3). The undo log lists it: %4</numerusform>
            <numerusform> %1 (%2: %3). The undo log lists them: %4</numerusform>
        </translation>
    </message>
</context>
</TS>
