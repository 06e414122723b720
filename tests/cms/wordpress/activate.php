<?php
/**
 * Phase 2, as the admin on the Plugins screen: uploads the exported package as a plugin and
 * activates it, which installs the slider the package carries.
 * Environment: LR_WP_PACKAGE (lumarail.zip), LR_WP_SNAPSHOT (file for the option names).
 */
define( 'WP_ADMIN', true );
require __DIR__ . '/env.php';
require __DIR__ . '/common.php';
require_once ABSPATH . 'wp-admin/includes/admin.php';
require_once ABSPATH . 'wp-admin/includes/class-wp-upgrader.php';

wp_set_current_user( lr_admin_id() );
file_put_contents( getenv( 'LR_WP_SNAPSHOT' ), json_encode( lr_option_names() ) );

$upgrader = new Plugin_Upgrader( new Automatic_Upgrader_Skin() );
$result   = $upgrader->install( getenv( 'LR_WP_PACKAGE' ) );
lr_check( true === $result, 'the exported package installs as a plugin', $upgrader->skin->get_upgrade_messages() );

$plugin = WP_PLUGIN_DIR . '/lumarail/';
foreach ( array( 'admin-bar.php', 'admin.php', 'api.php', 'lumarail.php', 'helpers.php', 'list-table.php', 'readme.txt', 'uninstall.php', 'data/admin.css', 'data/icon.png', 'data/icon0.gif', 'data/icons.png', 'data/icons32.png', 'data/tinymce_plugin.js', 'install/slider.html' ) as $file ) {
	lr_check( is_file( $plugin . $file ), "the plugin folder holds $file" );
}
$headers = get_plugin_data( $plugin . 'lumarail.php', false, false );
lr_check( 'Lumarail Sliders' === $headers['Name'], 'the plugin has a name', $headers );

$activated = activate_plugin( 'lumarail/lumarail.php' );
lr_check( null === $activated, 'the plugin activates', is_wp_error( $activated ) ? $activated->get_error_message() : $activated );
lr_check( ! file_exists( $plugin . 'install' ), 'activation empties the plugin folder of the packaged slider' );

$sliders = lumarail_get_sliders();
lr_check( array( 1 ) === array_keys( $sliders ), 'the packaged slider becomes slider 1', $sliders );
lr_check( isset( $sliders[1] ) && 'Sea & <Sky> "2"' === $sliders[1]['name'], 'the name is read from the name comment', $sliders );
lr_check( isset( $sliders[1] ) && 3 === $sliders[1]['pictures'], 'the slider has its three pictures', $sliders );
$notices = get_transient( 'lumarail_notices_' . lr_admin_id() );
lr_check( is_array( $notices ) && false !== strpos( $notices[0]['message'], '[lumarail id="1"]' ), 'the admin is told the shortcode', $notices );
lr_finish();
