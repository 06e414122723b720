<?php
/**
 * Phase 4, as the admin on the Plugins screen after deactivating: deletes the plugin, which
 * runs its uninstall.php, and compares the site with the snapshot taken before installing.
 * Environment: LR_WP_SNAPSHOT.
 */
define( 'WP_ADMIN', true );
require __DIR__ . '/env.php';
require __DIR__ . '/common.php';
require_once ABSPATH . 'wp-admin/includes/admin.php';

wp_set_current_user( lr_admin_id() );
lr_check( ! is_plugin_active( 'lumarail/lumarail.php' ), 'the plugin is inactive before deleting' );
$uploads = wp_upload_dir( null, false );
lr_check( is_dir( $uploads['basedir'] . '/lumarail' ), 'the sliders are still there before deleting' );

$deleted = delete_plugins( array( 'lumarail/lumarail.php' ) );
lr_check( true === $deleted, 'the plugin is deleted', is_wp_error( $deleted ) ? $deleted->get_error_message() : $deleted );
lr_check( ! file_exists( WP_PLUGIN_DIR . '/lumarail' ), 'the plugin folder is gone' );
lr_check( ! file_exists( $uploads['basedir'] . '/lumarail' ), 'the sliders and their pictures are gone' );

$before = json_decode( file_get_contents( getenv( 'LR_WP_SNAPSHOT' ) ), true );
$added  = array_values( array_diff( lr_option_names(), $before ) );
lr_check( array() === preg_grep( '/lumarail/i', $added ), 'no option of the plugin is left', $added );
global $wpdb;
$mentions = $wpdb->get_col( $wpdb->prepare( "SELECT option_name FROM {$wpdb->options} WHERE option_value LIKE %s", '%' . $wpdb->esc_like( 'lumarail_' ) . '%' ) );
lr_check( array() === $mentions, 'no option refers to the plugin\'s data', $mentions );
lr_finish();
