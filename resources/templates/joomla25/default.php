<?php
/**
 * Layout of the slider module: the slider's markup as the export wrote it. Its addresses
 * are relative to the exported page; the module appears on pages at any address, so they
 * are made absolute with the module's folder (set by the module file).
 */
defined('_JEXEC') or die;

ob_start();
?>
$BODY$
<?php
$lumarailMarkup = ob_get_clean();
echo str_replace(
	array('="$enginePathForHTML$/', '="$imagesPath$/', '="$tooltipsPath$/'),
	array('="' . $lumarailUrl . '$enginePath$/', '="' . $lumarailUrl . '$imagesPath$/', '="' . $lumarailUrl . '$tooltipsPath$/'),
	$lumarailMarkup
);
